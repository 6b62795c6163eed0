// The local-content scheme: how a request URL maps to an embedded asset and
// what the scheme answers. Portable; the toolkit backend only copies the
// answer into its own response object.
#pragma once

#include "platform/assets.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct LocalSchemeResponse {
    uint16_t status { 0 };
    // In the order they are to be sent.
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<uint8_t> body;
};

// Answers one request of the local-content scheme `scheme` (whose origin is
// `scheme` + "://localhost"). Every local path that names no asset gets
// "/index.html"; when even that is missing the answer is status 500 with
// "asset not found: " and the path. `allow_origin` is the value of
// Access-Control-Allow-Origin: the origin of the page the window was made with.
// The request's method and headers play no part.
LocalSchemeResponse serve_local_request(std::string_view request_url, const AssetProvider& assets, std::string_view scheme,
    std::string_view allow_origin);

// The path a request URL names: without query and fragment, without the local
// origin, one trailing "/" and one leading "/", percent-decoded (invalid UTF-8
// becomes U+FFFD); "index.html" when nothing is left. A URL of another origin
// names "index.html".
std::string local_request_path(std::string_view request_url, std::string_view scheme);

// The Content-Type for a path and the bytes served for it: a few extensions
// decide alone, then the bytes' file signature, then the extension again,
// with "text/html" for every extension not known.
std::string_view content_type_for(std::string_view path, std::span<const uint8_t> body);

// The type whose file signature the bytes start with, if any.
std::optional<std::string_view> sniff_content_type(std::span<const uint8_t> body);

} // namespace platform
