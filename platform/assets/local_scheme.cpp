/*
 * Maps a request on the application's local scheme to an embedded asset. local_request_path strips
 * the query, the fragment, the scheme's localhost origin and a trailing slash, then
 * percent-decodes what is left. serve_local_request tries a fixed series of keys derived from that
 * path. It answers with the first asset found, or with a 500 carrying a plain-text message.
 */
#include "platform/local_scheme.h"

#include "text_decoding.h"

namespace platform {

namespace {

std::string keyOf(std::string_view path)
{
    if (path.starts_with('/'))
        return std::string(path);
    std::string key = "/";
    key += path;
    return key;
}

} // namespace

std::string local_request_path(std::string_view request_url, std::string_view scheme)
{
    std::string_view url = request_url.substr(0, request_url.find_first_of("?#"));

    std::string origin(scheme);
    origin += "://localhost";
    std::string_view path;
    // A URL outside this origin leaves `path` empty, so it is served as "index.html".
    if (url.starts_with(origin))
        path = url.substr(origin.size());

    if (path.ends_with('/'))
        path.remove_suffix(1);

    std::string decoded = utf8_lossy(percent_decode(path));
    if (decoded.empty())
        return "index.html";
    if (decoded.starts_with('/'))
        decoded.erase(0, 1);
    return decoded;
}

LocalSchemeResponse serve_local_request(std::string_view request_url, const AssetProvider& assets, std::string_view scheme,
    std::string_view allow_origin)
{
    std::string path = local_request_path(request_url, scheme);
    std::string key = keyOf(path);

    // For "docs" the keys are "/docs", "/docs.html", "/docs/index.html", then "/index.html". An
    // unknown path therefore falls back to the root page.
    const std::string candidates[] = { key, key + ".html", key + "/index.html", "/index.html" };
    for (const std::string& candidate : candidates) {
        auto bytes = assets.lookup(candidate);
        if (!bytes)
            continue;
        // Only HTML answers are repaired to valid UTF-8; every other asset keeps its bytes.
        if (candidate.ends_with(".html"))
            repair_utf8(*bytes);
        LocalSchemeResponse response;
        response.status = 200;
        response.headers.emplace_back("Access-Control-Allow-Origin", allow_origin);
        // Labelled by what was asked for, not by the file that answered.
        response.headers.emplace_back("Content-Type", content_type_for(path, *bytes));
        response.body = std::move(*bytes);
        return response;
    }

    LocalSchemeResponse response;
    response.status = 500;
    response.headers.emplace_back("Access-Control-Allow-Origin", allow_origin);
    response.headers.emplace_back("Content-Type", "text/plain");
    std::string message = "asset not found: " + path;
    response.body.assign(message.begin(), message.end());
    return response;
}

} // namespace platform
