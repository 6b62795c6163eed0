/*
 * Turns a status, ordered headers and body bytes into a WebKit scheme response and finishes the
 * request with it. The body is copied into GBytes, so the caller's span need not outlive the call.
 */
#include "scheme_response.h"

#include <libsoup/soup.h>
#include <strings.h>

namespace platform::gtk {

void finish_scheme_request(WebKitURISchemeRequest* request, uint16_t status,
    const std::vector<std::pair<std::string, std::string>>& headers, std::span<const uint8_t> body)
{
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    // Each new holder keeps its own reference, so dropping this one leaves the bytes alive with
    // the stream.
    g_bytes_unref(bytes);

    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(response, status, nullptr);

    SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : headers) {
        if (!strcasecmp(name.c_str(), "Content-Type"))
            webkit_uri_scheme_response_set_content_type(response, value.c_str());
        soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response, soup_headers);

    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

} // namespace platform::gtk
