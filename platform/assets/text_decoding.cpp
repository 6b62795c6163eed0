/*
 * Validates and repairs UTF-8 and percent-decodes text. sequenceAt judges the sequence at one
 * position. utf8_lossy walks the input with it, copying each valid sequence and writing one
 * replacement character per invalid maximal subpart. repair_utf8 runs that conversion only after
 * isValidUtf8 has found a fault. percent_decode works on its own and leaves the validity of the
 * bytes it produces to its caller.
 */
#include "text_decoding.h"

#include <cstddef>
#include <optional>

namespace platform {

namespace {

// The replacement character's UTF-8 bytes, appended once for each invalid subpart.
constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// The length of the valid sequence at the start of `bytes`, or, when it is
// invalid, the negated length of its maximal subpart (at least 1).
ptrdiff_t sequenceAt(std::span<const uint8_t> bytes)
{
    // `bytes` must not be empty; both callers check position < size before calling.
    uint8_t lead = bytes[0];
    if (lead < 0x80)
        return 1;
    size_t continuations;
    uint8_t lower = 0x80;
    uint8_t upper = 0xBF;
    // Continuation bytes 80 to BF, C0, C1 and F5 to FF never begin a sequence, so they fall
    // through to the final -1.
    if (lead >= 0xC2 && lead <= 0xDF)
        continuations = 1;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        if (lead == 0xE0)
            lower = 0xA0; // overlong
        if (lead == 0xED)
            upper = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        if (lead == 0xF0)
            lower = 0x90; // overlong
        if (lead == 0xF4)
            upper = 0x8F; // above U+10FFFF
    } else
        return -1;

    // Only the first continuation byte has a narrowed range; later ones accept 80 to BF. E0 80
    // fails at index 1 and returns -1, so E0 alone becomes one replacement and 80 is judged on its
    // own. E2 82 41 returns -2, covering E2 82.
    size_t seen = 0;
    while (seen < continuations) {
        size_t index = 1 + seen;
        // Running out of input also ends a truncated sequence, counted as a maximal subpart.
        if (index >= bytes.size() || bytes[index] < lower || bytes[index] > upper)
            return -static_cast<ptrdiff_t>(index);
        lower = 0x80;
        upper = 0xBF;
        ++seen;
    }
    return static_cast<ptrdiff_t>(1 + continuations);
}

bool isValidUtf8(std::span<const uint8_t> bytes)
{
    size_t position = 0;
    while (position < bytes.size()) {
        // ASCII bytes skip the call, which matters for mostly-ASCII HTML.
        if (bytes[position] < 0x80) {
            ++position;
            continue;
        }
        ptrdiff_t length = sequenceAt(bytes.subspan(position));
        if (length < 0)
            return false;
        position += static_cast<size_t>(length);
    }
    return true;
}

std::optional<uint8_t> hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

} // namespace

std::string utf8_lossy(std::span<const uint8_t> bytes)
{
    std::string text;
    text.reserve(bytes.size());
    size_t position = 0;
    while (position < bytes.size()) {
        ptrdiff_t length = sequenceAt(bytes.subspan(position));
        if (length > 0) {
            text.append(reinterpret_cast<const char*>(bytes.data() + position), static_cast<size_t>(length));
            position += static_cast<size_t>(length);
        } else {
            text.append(replacementCharacter);
            // -length is at least 1, so the loop always advances.
            position += static_cast<size_t>(-length);
        }
    }
    return text;
}

std::string utf8_lossy(std::string_view text)
{
    return utf8_lossy(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void repair_utf8(std::vector<uint8_t>& bytes)
{
    // Valid input is left as it is, with no copy made.
    if (isValidUtf8(bytes))
        return;
    std::string repaired = utf8_lossy(bytes);
    bytes.assign(repaired.begin(), repaired.end());
}

std::string percent_decode(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // "%2F" becomes "/", while "%G1" and a trailing "%2" are copied through unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            auto high = hexValue(text[i + 1]);
            auto low = hexValue(text[i + 2]);
            if (high && low) {
                decoded.push_back(static_cast<char>(*high << 4 | *low));
                i += 2;
                continue;
            }
        }
        decoded.push_back(text[i]);
    }
    return decoded;
}

} // namespace platform
