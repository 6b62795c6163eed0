/*
 * Answers requests on the local-content scheme from the application's embedded asset table. serve
 * finds the window of the requesting view to choose the allowed origin, has serve_local_request
 * build the response, then adds the application's policy and extra headers before finishing the
 * request.
 */
#include "local_content_scheme.h"

#include "backend_app.h"
#include "scheme_response.h"
#include "schemes.h"
#include "web_window.h"

#include "platform/local_scheme.h"

namespace platform::gtk {

static void serve(WebKitURISchemeRequest* request, gpointer data)
{
    auto& app = *static_cast<BackendApp*>(data);
    // The allowed origin is that of the page the window was made with, not
    // of whatever the window shows now.
    std::string allow_origin(local_content_origin);
    // A view that belongs to no window of the application keeps local_content_origin as the
    // allowed origin.
    if (Window* window = app.window_for_web_view(webkit_uri_scheme_request_get_web_view(request)))
        allow_origin = window->first_page_origin();

    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const AssetProvider* assets = app.context().asset_table.get();
    if (!assets) {
        // sizeof counts the terminating NUL, so the body is the 18 characters without it.
        static const char message[] = "no embedded assets";
        finish_scheme_request(request, 500, { { "Content-Type", "text/plain" }, { "Access-Control-Allow-Origin", allow_origin } },
            std::span(reinterpret_cast<const uint8_t*>(message), sizeof message - 1));
        return;
    }
    // A request without a URI is served as an empty one.
    LocalSchemeResponse response = serve_local_request(uri ? uri : "", *assets, local_content_scheme, allow_origin);
    // The application's own policy and extra headers, when it has any.
    const AppSettings& settings = app.context().settings;
    if (settings.content_security_policy && response.status == 200)
        response.headers.emplace_back("Content-Security-Policy", *settings.content_security_policy);
    if (settings.response_headers) {
        // Appended after the response's own headers, never replacing one of the same name.
        for (const auto& [name, value] : *settings.response_headers)
            response.headers.emplace_back(name, value);
    }
    finish_scheme_request(request, response.status, response.headers, response.body);
}

void register_local_content_scheme(BackendApp& app)
{
    WebKitWebContext* context = app.web_context();
    // The app is passed with no destroy notify, so it must outlive the context's use of this
    // scheme.
    webkit_web_context_register_uri_scheme(context, local_content_scheme, serve, &app, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, local_content_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, local_content_scheme);
    webkit_security_manager_register_uri_scheme_as_local(security, local_content_scheme);
}

} // namespace platform::gtk
