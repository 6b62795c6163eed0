#include "page_bridge.h"

#include "backend_app.h"
#include "bridge_request.h"
#include "page_call_check.h"
#include "scheme_response.h"
#include "schemes.h"
#include "web_window.h"

#include <libsoup/soup.h>
#include <nlohmann/json.hpp>

namespace platform::gtk {

using nlohmann::json;

// Calls larger than this are refused unread.
static constexpr gsize max_arguments_size = 1 << 20;

namespace {

BridgeReply refusal(uint16_t status, std::string text)
{
    return { status, "text/plain; charset=utf-8", std::move(text) };
}

BridgeReply answer(const json& value)
{
    return { 200, "application/json", value.dump(-1, ' ', false, json::error_handler_t::replace) };
}

json position_json(PhysicalPosition position)
{
    return { { "x", position.x }, { "y", position.y } };
}

json size_json(PhysicalSize size)
{
    return { { "width", size.width }, { "height", size.height } };
}

template<typename T, typename Convert>
BridgeReply answer_result(Result<T> result, Convert convert)
{
    if (!result)
        return refusal(500, result.error().message);
    return answer(convert(result.value()));
}

BridgeReply answer_result(Result<void> result)
{
    if (!result)
        return refusal(500, result.error().message);
    return answer(nullptr);
}

BridgeReply answer_app_command(BackendApp& app, std::string_view command)
{
    const AppContext& context = app.context();
    if (command == "name")
        return answer(context.package.package_name);
    if (command == "version")
        return answer(context.package.package_version.to_string());
    if (command == "identifier")
        return answer(context.settings.identity.bundle_id);
    if (command == "toolkit_version")
        return answer(std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." + std::to_string(webkit_get_micro_version()));
    return refusal(404, "Command " + std::string(command) + " not found");
}

BridgeReply answer_window_command(BackendApp& app, Window& caller, std::string_view command, const json& arguments)
{
    // Every window command may name another window by label; absent or
    // empty, it acts on the calling window.
    Window* target = &caller;
    if (auto label = arguments.find("label"); label != arguments.end() && !label->is_null()) {
        if (!label->is_string())
            return refusal(400, "invalid args `label` for command `" + std::string(command) + "`: expected a string");
        if (!label->get_ref<const std::string&>().empty()) {
            target = static_cast<Window*>(app.window(label->get_ref<const std::string&>()));
            if (!target)
                return refusal(500, "window not found");
        }
    }

    if (command == "show")
        return answer_result(target->show());
    if (command == "set_focus")
        return answer_result(target->set_focus());
    if (command == "unminimize")
        return answer_result(target->unminimize());
    if (command == "start_dragging")
        return answer_result(target->start_dragging());
    if (command == "set_ignore_cursor_events") {
        auto value = arguments.find("value");
        if (value == arguments.end() || !value->is_boolean())
            return refusal(400, "invalid args `value` for command `set_ignore_cursor_events`: expected a boolean");
        return answer_result(target->set_ignore_cursor_events(value->get<bool>()));
    }
    if (command == "inner_position")
        return answer_result(target->inner_position(), position_json);
    if (command == "outer_position")
        return answer_result(target->outer_position(), position_json);
    if (command == "inner_size")
        return answer_result(target->inner_size(), size_json);
    if (command == "outer_size")
        return answer_result(target->outer_size(), size_json);
    auto as_json = [](auto value) { return json(value); };
    if (command == "scale_factor")
        return answer_result(target->scale_factor(), as_json);
    if (command == "is_maximized")
        return answer_result(target->is_maximized(), as_json);
    if (command == "is_minimized")
        return answer_result(target->is_minimized(), as_json);
    if (command == "is_visible")
        return answer_result(target->is_visible(), as_json);
    if (command == "is_decorated")
        return answer_result(target->is_decorated(), as_json);
    if (command == "is_fullscreen")
        return answer_result(target->is_fullscreen(), as_json);
    if (command == "is_resizable")
        return answer_result(target->is_resizable(), as_json);
    if (command == "is_focused")
        return answer(target->is_focused());
    if (command == "title")
        return answer(target->title());
    if (command == "get_all_windows") {
        json labels = json::array();
        for (Window* window : app.live_windows())
            labels.push_back(window->label());
        return answer(labels);
    }
    return refusal(404, "Command " + std::string(command) + " not found");
}

} // namespace

BridgeReply answer_page_call(BackendApp& app, Window& caller, std::string_view command, std::string_view arguments_json,
    const std::optional<Url>& caller_origin)
{
    // The calling web view is the window's only one and carries its label.
    PageCall call { command, caller.label(), caller.label(), caller_origin };
    Result<AllowedPageCall> verdict = check_page_call(app.context().access_control, page_call_environment(), call);
    if (!verdict) {
        const std::string& text = verdict.error().message;
        return refusal(text.ends_with("not allowed by ACL") ? 403 : 404, text);
    }
    const AllowedPageCall& allowed = verdict.value();

    json arguments = json::object();
    if (!arguments_json.empty()) {
        arguments = json::parse(arguments_json, nullptr, false);
        if (arguments.is_discarded() || !arguments.is_object())
            return refusal(400, "invalid arguments for command " + std::string(command) + ": expected a JSON object");
    }

    if (allowed.component == "app")
        return answer_app_command(app, allowed.command);
    if (allowed.component == "window")
        return answer_window_command(app, caller, allowed.command, arguments);
    return refusal(404, "Command " + allowed.command + " not found");
}

static std::string_view request_path(WebKitURISchemeRequest* request)
{
    const char* path = webkit_uri_scheme_request_get_path(request);
    return path ? path : "";
}

static void serve(WebKitURISchemeRequest* request, gpointer data)
{
    auto& app = *static_cast<BackendApp*>(data);
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    // The caller is who the engine says: the Origin header it sets for the
    // calling frame, never anything the page sends or the view's address.
    const char* origin_header = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    std::optional<std::string> allow_origin = bridge_allow_origin(origin_header);

    auto finish = [&](const BridgeReply& reply) {
        std::vector<std::pair<std::string, std::string>> response_headers { { "Content-Type", reply.content_type } };
        if (allow_origin)
            response_headers.emplace_back("Access-Control-Allow-Origin", *allow_origin);
        response_headers.emplace_back("Cache-Control", "no-store");
        finish_scheme_request(request, reply.status, response_headers,
            std::span(reinterpret_cast<const uint8_t*>(reply.body.data()), reply.body.size()));
    };

    Window* caller = app.window_for_web_view(webkit_uri_scheme_request_get_web_view(request));
    if (!caller) {
        finish(refusal(403, "the call does not come from a window of this application"));
        return;
    }
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (!method || g_strcmp0(method, "POST")) {
        finish(refusal(405, "page calls are made with POST"));
        return;
    }
    std::optional<std::string> command = bridge_command_from_path(request_path(request));
    if (!command) {
        finish(refusal(400, "no command named"));
        return;
    }

    std::string body;
    if (GInputStream* stream = webkit_uri_scheme_request_get_http_body(request)) {
        char buffer[16384];
        for (;;) {
            gssize count = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
            if (count <= 0)
                break;
            body.append(buffer, static_cast<size_t>(count));
            if (body.size() > max_arguments_size)
                break;
        }
        g_object_unref(stream);
    }
    if (body.size() > max_arguments_size) {
        finish(refusal(413, "the arguments of command " + *command + " are too large"));
        return;
    }

    std::optional<Url> caller_origin;
    if (allow_origin)
        caller_origin = caller_from_origin(*allow_origin);
    finish(answer_page_call(app, *caller, *command, body, caller_origin));
}

void register_page_bridge_scheme(BackendApp& app)
{
    WebKitWebContext* context = app.web_context();
    webkit_web_context_register_uri_scheme(context, page_bridge_scheme, serve, &app, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, page_bridge_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, page_bridge_scheme);
}

} // namespace platform::gtk
