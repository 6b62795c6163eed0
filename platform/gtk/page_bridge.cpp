/*
 * Serves the page-bridge scheme, through which pages in the application's windows make calls by
 * POST, naming the command in the path and passing a JSON object as the body. serve rejects
 * requests from unknown views, other methods, paths without a command and oversized bodies.
 * answer_page_call then checks the call against the access control and runs the command from the
 * bridge component tables. Every reply is uncached and carries the allowed origin when
 * bridge_allow_origin yields one.
 */
#include "page_bridge.h"

#include "backend_app.h"
#include "bridge_commands.h"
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

BridgeReply answer_page_call(BackendApp& app, Window& caller, std::string_view command, std::string_view arguments_json,
    const std::optional<Url>& caller_origin)
{
    // The calling web view is the window's only one and carries its label.
    PageCall call { command, caller.label(), caller.label(), caller_origin };
    Result<AllowedPageCall> verdict = check_page_call(app.context().access_control, page_call_environment(), call);
    if (!verdict) {
        const std::string& text = verdict.error().message;
        // A check failure whose message ends in "not allowed by ACL" becomes 403; any other
        // failure becomes 404.
        return bridge_refusal(text.ends_with("not allowed by ACL") ? 403 : 404, text);
    }
    const AllowedPageCall& allowed = verdict.value();

    // An empty body stands for no arguments.
    json arguments = json::object();
    if (!arguments_json.empty()) {
        // Parsing with exceptions off yields a discarded value on bad JSON; valid JSON that is not
        // an object, such as [1], is refused as well.
        arguments = json::parse(arguments_json, nullptr, false);
        if (arguments.is_discarded() || !arguments.is_object())
            return bridge_refusal(400, "invalid arguments for command " + std::string(command) + ": expected a JSON object");
    }

    // The check let the call through, so its component and command are in
    // the tables that the check's environment was built from.
    const CommandTable& commands = *bridge_components().at(allowed.component);
    // Built once, on the first call, from the running WebKit's three version numbers joined by
    // dots.
    static const std::string platform_version = std::to_string(webkit_get_major_version()) + "."
        + std::to_string(webkit_get_minor_version()) + "." + std::to_string(webkit_get_micro_version());
    return commands.at(allowed.command)(BridgeCall { app, caller, arguments, platform_version });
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

    // Every path below ends by calling finish exactly once, so each request is finished.
    auto finish = [&](const BridgeReply& reply) {
        std::vector<std::pair<std::string, std::string>> response_headers { { "Content-Type", reply.content_type } };
        if (allow_origin)
            response_headers.emplace_back("Access-Control-Allow-Origin", *allow_origin);
        response_headers.emplace_back("Cache-Control", "no-store");
        finish_scheme_request(request, reply.status, response_headers,
            std::span(reinterpret_cast<const uint8_t*>(reply.body.data()), reply.body.size()));
    };

    // The checks run in this order, so a request from a foreign view is refused with 403 whatever
    // else is wrong with it.
    Window* caller = app.window_for_web_view(webkit_uri_scheme_request_get_web_view(request));
    if (!caller) {
        finish(bridge_refusal(403, "the call does not come from a window of this application"));
        return;
    }
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    // g_strcmp0 is exact, so a lower-case method is refused as well.
    if (!method || g_strcmp0(method, "POST")) {
        finish(bridge_refusal(405, "page calls are made with POST"));
        return;
    }
    std::optional<std::string> command = bridge_command_from_path(request_path(request));
    if (!command) {
        finish(bridge_refusal(400, "no command named"));
        return;
    }

    std::string body;
    if (GInputStream* stream = webkit_uri_scheme_request_get_http_body(request)) {
        char buffer[16384];
        // Reads stop at end of stream, on an error, or once the body passes the limit: 64 full
        // chunks of 16384 make exactly 1048576 bytes and reading goes on, while a 65th chunk takes
        // it past the limit and stops the read.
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
        finish(bridge_refusal(413, "the arguments of command " + *command + " are too large"));
        return;
    }

    std::optional<Url> caller_origin;
    // Without an allowed origin the call is checked with no caller origin.
    if (allow_origin)
        caller_origin = caller_from_origin(*allow_origin);
    finish(answer_page_call(app, *caller, *command, body, caller_origin));
}

void register_page_bridge_scheme(BackendApp& app)
{
    WebKitWebContext* context = app.web_context();
    webkit_web_context_register_uri_scheme(context, page_bridge_scheme, serve, &app, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Unlike the local-content scheme, this one is not registered as local.
    webkit_security_manager_register_uri_scheme_as_secure(security, page_bridge_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, page_bridge_scheme);
}

} // namespace platform::gtk
