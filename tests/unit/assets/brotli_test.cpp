/*
 * Checks platform::brotli_decompress by round-tripping text compressed with fixtures::brotli, and
 * by feeding it damaged or foreign streams, each of which must give no value.
 */
#include "brotli_decoder.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The seed makes the text the same on every run; compressible text draws from four letters, the
// rest from any byte value.
std::string randomText(size_t length, uint32_t seed, bool compressible)
{
    std::mt19937 generator(seed);
    std::string text(length, '\0');
    for (char& c : text)
        c = compressible ? static_cast<char>('a' + generator() % 4) : static_cast<char>(generator());
    return text;
}

TEST(BrotliDecoder, RoundTripsInputsOfEverySize)
{
    // Empty, tiny, a page, and more than the first output guess (forcing the
    // buffer to grow both for compressible and incompressible data).
    const std::string inputs[] = { "", "x", randomText(7000, 1, true), randomText(300000, 2, true), randomText(100000, 3, false) };
    for (const std::string& input : inputs) {
        auto decoded = platform::brotli_decompress(fixtures::brotli(input));
        ASSERT_TRUE(decoded) << "size " << input.size();
        EXPECT_EQ(fixtures::text(*decoded), input);
    }
}

TEST(BrotliDecoder, RejectsBrokenStreams)
{
    // A compressed 5000-byte text is the base for the damaged streams below.
    std::vector<uint8_t> stream = fixtures::brotli(randomText(5000, 4, true));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({ "no bytes", { } });
    // Cuts at 1 byte, at half the stream and at one byte short of the end.
    for (size_t cut : { size_t(1), stream.size() / 2, stream.size() - 1 })
        cases.push_back({ "cut short", { stream.begin(), stream.begin() + static_cast<ptrdiff_t>(cut) } });
    std::vector<uint8_t> trailing = stream;
    // A single zero byte after a complete stream must also fail, so the decoder has to require the
    // input to end where the stream ends.
    trailing.push_back(0);
    cases.push_back({ "bytes after the end", trailing });
    cases.push_back({ "not brotli", fixtures::bytes("<!doctype html><p>plain</p>") });
    std::vector<uint8_t> corrupt = stream;
    corrupt[0] = 0x11; // a reserved window-size code
    cases.push_back({ "corrupt header", corrupt });

    for (const Case& c : cases)
        EXPECT_FALSE(platform::brotli_decompress(c.bytes)) << c.name << " (" << c.bytes.size() << " bytes)";
}

} // namespace
