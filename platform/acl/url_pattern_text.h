// Text helpers shared by the URL pattern tokenizer, parser and canonicalizers.
// Pattern strings are processed as code points, as the standard does; they
// come in and go out as UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::url_pattern {

// Decodes UTF-8. Invalid sequences give nothing: such a pattern cannot be
// compiled faithfully, so it is refused instead of guessed at.
std::optional<std::u32string> decode_utf8(std::string_view);
std::string encode_utf8(std::u32string_view);
void append_utf8(std::string&, char32_t);

// Length in bytes of the UTF-8 sequence that starts with `lead`.
inline size_t utf8_sequence_length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead >> 5) == 0x6)
        return 2;
    if ((lead >> 4) == 0xE)
        return 3;
    return 4;
}

inline bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_ascii_alphanumeric(char32_t c) { return is_ascii_digit(c) || is_ascii_alpha(c); }
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The characters that have a meaning in a pattern string, escaped with "\".
std::string escape_pattern_string(std::string_view);
// The characters that have a meaning in a regular expression, escaped with "\".
std::string escape_regexp_string(std::string_view);

} // namespace platform::url_pattern
