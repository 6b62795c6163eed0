/*
 * Encodes text as a JSON string literal in one pass. ASCII bytes are escaped or copied one at a
 * time. Any byte from 0x80 up is checked by utf8_sequence_length, and its whole sequence is copied
 * unchanged, so one ill-formed sequence anywhere makes the result nothing.
 */
#include "json_string.h"

#include <cstdint>

namespace vornik {

namespace {

// Length of the well-formed UTF-8 sequence starting at `at`, or 0. Rejects
// overlong forms, surrogates, code points above U+10FFFF and cut sequences.
size_t utf8_sequence_length(std::string_view text, size_t at)
{
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    // The bounds test makes a sequence cut off at the end of the text count as ill formed.
    auto is_continuation = [&](size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };

    uint8_t lead = byte(at);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return is_continuation(at + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!is_continuation(at + 1) || !is_continuation(at + 2))
            return 0;
        // Only the second byte needs a narrower range. For E0 it must be A0 or above, so E0 80 80
        // is rejected. For ED it must be at most 9F, so ED A0 80 is rejected.
        uint8_t second = byte(at + 1);
        if (lead == 0xE0 && second < 0xA0)
            return 0; // overlong
        if (lead == 0xED && second > 0x9F)
            return 0; // surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!is_continuation(at + 1) || !is_continuation(at + 2) || !is_continuation(at + 3))
            return 0;
        uint8_t second = byte(at + 1);
        if (lead == 0xF0 && second < 0x90)
            return 0; // overlong
        if (lead == 0xF4 && second > 0x8F)
            return 0; // above U+10FFFF
        return 4;
    }
    return 0;
}

} // namespace

std::optional<std::string> encode_json_string(std::string_view text)
{
    static constexpr char hex_digits[] = "0123456789abcdef";

    std::string literal;
    // Room for the two quotes and about one escape per eight bytes; longer output simply grows the
    // string.
    literal.reserve(text.size() + text.size() / 8 + 2);
    literal += '"';
    for (size_t at = 0; at < text.size();) {
        char c = text[at];
        auto unit = static_cast<uint8_t>(c);
        if (unit >= 0x80) {
            size_t length = utf8_sequence_length(text, at);
            if (!length)
                return std::nullopt;
            literal.append(text.substr(at, length));
            at += length;
            continue;
        }
        switch (c) {
        case '"':
            literal += "\\\"";
            break;
        case '\\':
            literal += "\\\\";
            break;
        case '\b':
            literal += "\\b";
            break;
        case '\t':
            literal += "\\t";
            break;
        case '\n':
            literal += "\\n";
            break;
        case '\f':
            literal += "\\f";
            break;
        case '\r':
            literal += "\\r";
            break;
        default:
            if (unit < 0x20) {
                literal += "\\u00";
                literal += hex_digits[unit >> 4];
                literal += hex_digits[unit & 0xF];
            } else
                literal += c;
        }
        ++at;
    }
    literal += '"';
    return literal;
}

} // namespace vornik
