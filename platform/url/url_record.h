// The URL record the parser works on, and the bridge between it and the
// serialised Url that callers hold.
#pragma once

#include <platform/url.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace url_detail {

struct UrlRecord {
    std::string scheme;
    std::string username;
    std::string password;
    std::optional<std::string> host; // serialised
    std::optional<uint16_t> port;
    std::vector<std::string> path; // segments, when the path is not opaque
    bool opaque_path { false };
    std::string opaque_path_text;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

bool is_special_scheme(std::string_view);
std::optional<uint16_t> default_port(std::string_view scheme);

} // namespace url_detail

class UrlBuilder {
public:
    // Serialises the record into a Url whose components are views into
    // its href. Fails only when the text outgrows the offsets.
    static std::optional<Url> build(const url_detail::UrlRecord&);

    // Reads a parsed Url back into a record, to serve as a base.
    static url_detail::UrlRecord record_of(const Url&);
};

} // namespace platform
