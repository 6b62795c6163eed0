/*
 * Copies the text, keeping ASCII bytes and each complete, well-formed multibyte sequence, and
 * writes U+FFFD in place of each ill-formed part. A broken sequence yields one replacement, and
 * the scan resumes at the byte that broke it.
 */
#include "utf8.h"

namespace platform {

static constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

std::string replace_invalid_utf8(std::string_view text)
{
    std::string out;
    // The output can outgrow this, since a single bad byte becomes three.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // Continuation bytes and the bounds of the second byte, which rule
        // out overlong forms, surrogates and values above U+10FFFF.
        size_t needed = 0;
        unsigned char lower = 0x80, upper = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            if (lead == 0xE0)
                lower = 0xA0;
            else if (lead == 0xED)
                upper = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            if (lead == 0xF0)
                lower = 0x90;
            else if (lead == 0xF4)
                upper = 0x8F;
        } else {
            // Continuation bytes, 0xC0–0xC1 and 0xF5–0xFF can never start a sequence, so each is
            // replaced alone.
            out.append(replacement_character);
            ++i;
            continue;
        }
        size_t seen = 0;
        size_t j = i + 1;
        while (seen < needed && j < text.size()) {
            auto byte = static_cast<unsigned char>(text[j]);
            if (byte < lower || byte > upper)
                break;
            // Only the first continuation byte has narrowed bounds; later ones take the full
            // range.
            lower = 0x80;
            upper = 0xBF;
            ++seen;
            ++j;
        }
        if (seen == needed)
            out.append(text.substr(i, j - i));
        else
            out.append(replacement_character); // the bytes after the bad one start afresh
        // For E0 41, the scan stops at 41 (below 0xA0), one replacement is written, and 41 is then
        // copied as ASCII.
        i = j;
    }
    return out;
}

} // namespace platform
