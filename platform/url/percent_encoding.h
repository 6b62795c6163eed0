// Percent-encode sets and percent-decoding on UTF-8 bytes. Every set holds
// all bytes above 0x7E, so encoding byte by byte equals encoding the UTF-8 of
// each code point.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::url_detail {

enum class EncodeSet : uint8_t {
    C0Control,
    Fragment,
    Query,
    SpecialQuery,
    Path,
    Userinfo,
    Component,
};

bool in_encode_set(uint8_t byte, EncodeSet);

void percent_encode_append(std::string& out, uint8_t byte, EncodeSet);
void percent_encode_append(std::string& out, std::string_view bytes, EncodeSet);
std::string percent_encode(std::string_view bytes, EncodeSet);

// "%" followed by two hex digits becomes that byte; any other "%" stays.
std::string percent_decode(std::string_view);

} // namespace platform::url_detail
