/*
 * Turns text into a Url whose parts are all views into one stored serialisation, m_href, cut at
 * offsets that UrlBuilder::build sets from the parsed record. Input that is not valid UTF-8 is
 * repaired before it is parsed, and a failed parse yields no Url. origin() derives the origin from
 * the scheme, host and port, and for blob URLs it uses the URL held in the path.
 */
#include <platform/url.h>

#include "url_parser.h"
#include "url_record.h"
#include "utf8.h"

namespace platform {

std::optional<Url> Url::parse(std::string_view input, const Url* base)
{
    std::optional<url_detail::UrlRecord> record;
    if (url_detail::is_valid_utf8(input))
        record = url_detail::parse_url_record(input, base);
    else
        record = url_detail::parse_url_record(url_detail::repair_utf8(input), base);
    if (!record)
        return std::nullopt;
    return UrlBuilder::build(*record);
}

std::string_view Url::scheme() const
{
    // Every accessor slices m_href, so a returned view stays valid only while this Url lives
    // unchanged.
    return std::string_view(m_href).substr(0, m_scheme_end);
}

std::string_view Url::username() const
{
    return std::string_view(m_href).substr(m_username_begin, m_username_end - m_username_begin);
}

std::string_view Url::password() const
{
    return std::string_view(m_href).substr(m_password_begin, m_password_end - m_password_begin);
}

std::string_view Url::host() const
{
    return std::string_view(m_href).substr(m_host_begin, m_host_end - m_host_begin);
}

std::string_view Url::pathname() const
{
    return std::string_view(m_href).substr(m_path_begin, m_path_end - m_path_begin);
}

std::optional<std::string_view> Url::query() const
{
    if (!m_has_query)
        return std::nullopt;
    // The query stops one byte short of the fragment's start, which leaves out the separator
    // between them. With no fragment, the query runs to the end of m_href.
    uint32_t end = m_has_fragment ? m_fragment_begin - 1 : static_cast<uint32_t>(m_href.size());
    return std::string_view(m_href).substr(m_query_begin, end - m_query_begin);
}

std::optional<std::string_view> Url::fragment() const
{
    if (!m_has_fragment)
        return std::nullopt;
    return std::string_view(m_href).substr(m_fragment_begin);
}

std::string Url::origin() const
{
    std::string_view scheme = this->scheme();
    if (scheme == "blob") {
        // A blob URL belongs to the origin of the URL it was made under,
        // when that is a web URL.
        auto inner = Url::parse(pathname());
        if (inner && (inner->scheme() == "http" || inner->scheme() == "https"))
            return inner->origin();
        return "null";
    }
    if (scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp") {
        std::string origin;
        // This is only a capacity hint, sized to the text before the path.
        origin.reserve(m_path_begin);
        origin += scheme;
        origin += "://";
        origin += host();
        if (m_port) {
            origin.push_back(':');
            origin += std::to_string(*m_port);
        }
        return origin;
    }
    // Every other scheme, file included, gets the opaque origin, which is written as "null".
    return "null";
}

} // namespace platform
