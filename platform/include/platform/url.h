// WHATWG URL Standard: the basic URL parser and the URL record's serialised
// components. A parsed Url owns one string, its serialisation; every accessor
// returns a view into it, so reading components never allocates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Url {
public:
    // Runs the basic URL parser on `input` against an optional base.
    // Returns nothing on failure.
    static std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

    std::string_view href() const { return m_href; }
    std::string_view scheme() const; // lower case, without ":"
    std::string_view username() const;
    std::string_view password() const;
    bool has_host() const { return m_has_host; }
    std::string_view host() const; // serialised host ("[::1]" for IPv6); empty when null
    std::optional<uint16_t> port() const { return m_port; }
    std::string_view pathname() const; // serialised path, opaque or "/a/b"
    bool has_opaque_path() const { return m_opaque_path; }
    std::optional<std::string_view> query() const; // without the "?"
    std::optional<std::string_view> fragment() const; // without the "#"

    // The ASCII serialisation of the URL's origin; "null" for an opaque origin.
    std::string origin() const;

    friend bool operator==(const Url& a, const Url& b) { return a.m_href == b.m_href; }

private:
    Url() = default;
    friend class UrlBuilder;

    std::string m_href;
    // Offsets into m_href; filled by the parser.
    uint32_t m_scheme_end { 0 }; // index of ":"
    uint32_t m_username_begin { 0 }, m_username_end { 0 };
    uint32_t m_password_begin { 0 }, m_password_end { 0 };
    uint32_t m_host_begin { 0 }, m_host_end { 0 };
    uint32_t m_path_begin { 0 }, m_path_end { 0 };
    uint32_t m_query_begin { 0 }; // index after "?", valid when m_has_query
    uint32_t m_fragment_begin { 0 }; // index after "#", valid when m_has_fragment
    std::optional<uint16_t> m_port;
    bool m_has_host { false };
    bool m_opaque_path { false };
    bool m_has_query { false };
    bool m_has_fragment { false };
};

// The URL Standard's "domain to ASCII" with beStrict false, as used by the
// host parser. Returns nothing on failure.
std::optional<std::string> domain_to_ascii(std::string_view domain);

} // namespace platform
