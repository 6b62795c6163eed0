/*
 * Converts pattern text between UTF-8 bytes and code points, and puts a backslash before
 * characters that have a meaning in pattern strings or regular expressions. decode_utf8 checks
 * every sequence and refuses the whole input on the first bad one, while encode_utf8 builds its
 * output one code point at a time through append_utf8.
 */
#include "url_pattern_text.h"

namespace platform::url_pattern {

std::optional<std::u32string> decode_utf8(std::string_view input)
{
    std::u32string output;
    // A code point takes at least one byte, so the output never needs more room than the input's
    // byte count.
    output.reserve(input.size());
    size_t i = 0;
    while (i < input.size()) {
        unsigned char lead = static_cast<unsigned char>(input[i]);
        if (lead < 0x80) {
            output.push_back(lead);
            ++i;
            continue;
        }
        size_t length;
        char32_t code_point;
        char32_t minimum;
        // The lead byte's high bits give the sequence length and its low bits give the first bits
        // of the value. Stray continuation bytes (0x80 to 0xBF) and 0xF8 to 0xFF reach the final
        // else and fail.
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code_point = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code_point = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code_point = lead & 0x07;
            minimum = 0x10000;
        } else
            return std::nullopt;
        if (i + length > input.size())
            return std::nullopt;
        for (size_t k = 1; k < length; ++k) {
            unsigned char trail = static_cast<unsigned char>(input[i + k]);
            if ((trail & 0xC0) != 0x80)
                return std::nullopt;
            // Each trail byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
            code_point = (code_point << 6) | (trail & 0x3F);
        }
        // Refuses overlong forms (C0 80 decodes to 0, below the minimum 0x80), values past
        // 0x10FFFF and UTF-16 surrogates.
        if (code_point < minimum || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
            return std::nullopt;
        output.push_back(code_point);
        i += length;
    }
    return output;
}

void append_utf8(std::string& output, char32_t c)
{
    if (c < 0x80)
        output.push_back(static_cast<char>(c));
    else if (c < 0x800) {
        output.push_back(static_cast<char>(0xC0 | (c >> 6)));
        output.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        output.push_back(static_cast<char>(0xE0 | (c >> 12)));
        output.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        output.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        output.push_back(static_cast<char>(0xF0 | (c >> 18)));
        output.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        output.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        output.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string encode_utf8(std::u32string_view input)
{
    std::string output;
    output.reserve(input.size());
    for (char32_t c : input)
        append_utf8(output, c);
    return output;
}

static std::string escape_with(std::string_view input, std::string_view specials)
{
    std::string output;
    output.reserve(input.size());
    for (char c : input) {
        if (specials.find(c) != std::string_view::npos)
            output.push_back('\\');
        output.push_back(c);
    }
    return output;
}

std::string escape_pattern_string(std::string_view input)
{
    // For example "id:1" becomes "id\:1".
    return escape_with(input, "+*?:{}()\\");
}

std::string escape_regexp_string(std::string_view input)
{
    return escape_with(input, ".+*?^${}()[]|/\\");
}

} // namespace platform::url_pattern
