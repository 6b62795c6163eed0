/*
 * Tests the text helpers. `utf8_lossy` and the in-place `repair_utf8` must agree, turning each
 * maximal invalid subpart into one U+FFFD while keeping valid sequences and NUL bytes.
 * `percent_decode` must decode only escapes with two hex digits, in a single pass, and leave every
 * other "%" as it is.
 */
#include "text_decoding.h"

#include <gtest/gtest.h>

namespace {

// U+FFFD encoded in UTF-8.
const std::string fffd = "\xEF\xBF\xBD";

TEST(TextDecoding, RepairsInvalidUtf8ByMaximalSubparts)
{
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        { "", "" },
        { "plain ascii", "plain ascii" },
        { "\xD9\x81\xD9\x88 \xE2\x9C\x93 \xF0\x9F\x98\x80", "\xD9\x81\xD9\x88 \xE2\x9C\x93 \xF0\x9F\x98\x80" },
        { "a\xFF" "b", "a" + fffd + "b" },
        { "\x80", fffd },
        { "\xC0\xAF", fffd + fffd }, // overlong "/"
        { "\xE0\x80\x80", fffd + fffd + fffd }, // overlong
        { "\xED\xA0\x80", fffd + fffd + fffd }, // surrogate
        { "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd }, // beyond U+10FFFF
        { "\xF0\x9F\x98", fffd }, // cut short at the end: one subpart
        { "\xF0\x9F\x98z", fffd + "z" },
        { "\xE2\x9C" "\xE2\x9C\x93", fffd + "\xE2\x9C\x93" },
        { std::string("a\0b", 3), std::string("a\0b", 3) },
    };
    // One table drives both forms, so a difference between them shows up as a failure on the same
    // input.
    for (const Case& c : cases) {
        EXPECT_EQ(platform::utf8_lossy(std::string_view(c.input)), c.expected) << c.input;
        std::vector<uint8_t> bytes(c.input.begin(), c.input.end());
        platform::repair_utf8(bytes);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.expected) << c.input;
    }
}

TEST(TextDecoding, PercentDecodesOnlyWellFormedEscapes)
{
    struct Case {
        std::string input;
        std::string expected;
    };
    // In "%%41" the first "%" has no hex digits after it and stays, then "%41" gives "A". "%FF"
    // yields a raw byte with no UTF-8 repair.
    const Case cases[] = {
        { "", "" },
        { "a%20b", "a b" },
        { "%e2%9C%93", "\xE2\x9C\x93" },
        { "%00", std::string(1, '\0') },
        { "%", "%" },
        { "%2", "%2" },
        { "%zz%2g", "%zz%2g" },
        { "100%", "100%" },
        { "%%41", "%A" },
        { "%2541", "%41" }, // decoded once only
        { "%FF", "\xFF" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::percent_decode(c.input), c.expected) << c.input;
}

} // namespace
