/*
 * Validates and repairs UTF-8 byte by byte. Both public functions walk the text with
 * sequence_length, which applies the well-formed byte ranges: is_valid_utf8 stops at the first
 * ill-formed sequence, and repair_utf8 copies each good sequence and replaces each bad run.
 */
#include "utf8.h"

#include <cstddef>
#include <cstdint>

namespace platform::url_detail {

namespace {

// Length of the well-formed sequence at `i`, or the length of its maximal
// invalid subpart negated (at least -1) when it is ill formed.
int sequence_length(std::string_view s, size_t i)
{
    auto byte = static_cast<uint8_t>(s[i]);
    if (byte < 0x80)
        return 1;
    int needed = 0;
    uint8_t lower = 0x80;
    uint8_t upper = 0xBF;
    if (byte >= 0xC2 && byte <= 0xDF)
        needed = 1;
    else if (byte >= 0xE0 && byte <= 0xEF) {
        needed = 2;
        if (byte == 0xE0)
            lower = 0xA0;
        else if (byte == 0xED)
            upper = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        needed = 3;
        if (byte == 0xF0)
            lower = 0x90;
        else if (byte == 0xF4)
            upper = 0x8F;
    } else
        return -1;

    // Only the first continuation byte has the narrowed range; later ones reset to 0x80..0xBF. For
    // E0 A0 41 the loop fails at the third byte and returns -2, so E0 A0 becomes one replacement
    // and 41 is read next.
    for (int seen = 1; seen <= needed; ++seen) {
        if (i + seen >= s.size())
            return -seen;
        auto next = static_cast<uint8_t>(s[i + seen]);
        if (next < lower || next > upper)
            return -seen;
        lower = 0x80;
        upper = 0xBF;
    }
    return needed + 1;
}

} // namespace

bool is_valid_utf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        // ASCII bytes are stepped over here without calling sequence_length.
        if (static_cast<uint8_t>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        int length = sequence_length(s, i);
        if (length < 0)
            return false;
        i += static_cast<size_t>(length);
    }
    return true;
}

std::string repair_utf8(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + 8);
    for (size_t i = 0; i < s.size();) {
        int length = sequence_length(s, i);
        if (length > 0) {
            out.append(s.substr(i, static_cast<size_t>(length)));
            i += static_cast<size_t>(length);
        } else {
            out.append("\xEF\xBF\xBD");
            i += static_cast<size_t>(-length);
        }
    }
    return out;
}

} // namespace platform::url_detail
