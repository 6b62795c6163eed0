/*
 * Converts between the parser's component record and the serialised Url. build writes the
 * components into one href string in order and records each component's begin and end offsets.
 * record_of slices those components back out through the Url accessors to rebuild a record that
 * can serve as a parse base, so both must agree on the layout build produces. is_special_scheme
 * and default_port answer per-scheme questions by exact, case-sensitive comparison.
 */
#include "url_record.h"

#include <limits>

namespace platform {

namespace url_detail {

bool is_special_scheme(std::string_view scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" || scheme == "file";
}

// Only the special schemes with a well-known port map to a port; "file" and every other scheme
// yield nothing.
std::optional<uint16_t> default_port(std::string_view scheme)
{
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    if (scheme == "ftp")
        return 21;
    return std::nullopt;
}

} // namespace url_detail

std::optional<Url> UrlBuilder::build(const url_detail::UrlRecord& record)
{
    // The estimate sums every component plus 16 bytes for separators and port digits. Refusing
    // anything above the uint32_t maximum keeps every offset taken by here() representable, since
    // here() casts the size to 32 bits.
    size_t estimate = record.scheme.size() + record.username.size() + record.password.size()
        + (record.host ? record.host->size() : 0) + record.opaque_path_text.size() + 16
        + (record.query ? record.query->size() : 0) + (record.fragment ? record.fragment->size() : 0);
    for (const auto& segment : record.path)
        estimate += segment.size() + 1;
    if (estimate > std::numeric_limits<uint32_t>::max())
        return std::nullopt;

    Url url;
    std::string& href = url.m_href;
    href.reserve(estimate);
    auto here = [&] { return static_cast<uint32_t>(href.size()); };

    href += record.scheme;
    url.m_scheme_end = here();
    href.push_back(':');

    if (record.host) {
        href += "//";
        url.m_username_begin = here();
        href += record.username;
        url.m_username_end = here();
        // With no password the password range is empty and sits where the username ends, and no
        // ':' is written.
        url.m_password_begin = here();
        if (!record.password.empty()) {
            href.push_back(':');
            url.m_password_begin = here();
            href += record.password;
        }
        url.m_password_end = here();
        if (!record.username.empty() || !record.password.empty())
            href.push_back('@');
        url.m_host_begin = here();
        href += *record.host;
        url.m_host_end = here();
        if (record.port) {
            href.push_back(':');
            href += std::to_string(*record.port);
        }
        url.m_has_host = true;
    } else {
        url.m_username_begin = url.m_username_end = here();
        url.m_password_begin = url.m_password_end = here();
        url.m_host_begin = url.m_host_end = here();
        // Without the "/." a path starting with an empty segment would read
        // back as an authority.
        if (!record.opaque_path && record.path.size() > 1 && record.path.front().empty())
            href += "/.";
    }
    // A port is kept only alongside a host, since without one it is never written into href.
    url.m_port = record.host ? record.port : std::nullopt;

    // The path begins after the "/." prefix, so pathname() never includes it: a record with path
    // {"", "a"} writes "/.//a", and pathname() reads "//a".
    url.m_path_begin = here();
    if (record.opaque_path)
        href += record.opaque_path_text;
    else {
        for (const auto& segment : record.path) {
            href.push_back('/');
            href += segment;
        }
    }
    url.m_path_end = here();
    url.m_opaque_path = record.opaque_path;

    if (record.query) {
        href.push_back('?');
        // The query and fragment ranges start after their '?' or '#', which stay outside the
        // components.
        url.m_query_begin = here();
        href += *record.query;
        url.m_has_query = true;
    }
    if (record.fragment) {
        href.push_back('#');
        url.m_fragment_begin = here();
        href += *record.fragment;
        url.m_has_fragment = true;
    }
    return url;
}

url_detail::UrlRecord UrlBuilder::record_of(const Url& url)
{
    url_detail::UrlRecord record;
    record.scheme = url.scheme();
    record.username = url.username();
    record.password = url.password();
    if (url.has_host())
        record.host = std::string(url.host());
    record.port = url.port();
    record.opaque_path = url.has_opaque_path();
    std::string_view path = url.pathname();
    if (record.opaque_path)
        record.opaque_path_text = path;
    else if (!path.empty()) {
        // A non-opaque path always begins with "/"; each "/" starts a segment.
        path.remove_prefix(1);
        while (true) {
            size_t slash = path.find('/');
            record.path.emplace_back(path.substr(0, slash));
            if (slash == std::string_view::npos)
                break;
            path.remove_prefix(slash + 1);
        }
    }
    if (auto query = url.query())
        record.query = std::string(*query);
    if (auto fragment = url.fragment())
        record.fragment = std::string(*fragment);
    return record;
}

} // namespace platform
