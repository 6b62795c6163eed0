/*
 * Tests the SipHash hashers: the 2-4 variant with 64- and 128-bit output against fixed expected
 * digests, the 1-3 variant against the fixture's separate reference function, and the streaming
 * interface. Each hasher is built from two 64-bit key words, fed by one or more `write` calls,
 * then finished. The last test shows that splitting input across writes, or writing a 64-bit word
 * as eight little-endian bytes, gives the same digest as one whole write.
 */
#include "fixtures.h"
#include "siphash.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>

namespace {

using platform::SipHash128;

// Each key word is read little-endian, so byte 00 is the lowest byte of k0 and k1 continues with
// bytes 08 to 0f.
constexpr uint64_t referenceK0 = 0x0706050403020100ull; // key bytes 00..0f
constexpr uint64_t referenceK1 = 0x0f0e0d0c0b0a0908ull;

// Byte i holds i; the lengths used here stay below 256, so no value repeats.
std::vector<uint8_t> countingMessage(size_t length)
{
    std::vector<uint8_t> message(length);
    std::iota(message.begin(), message.end(), uint8_t { 0 });
    return message;
}

// Walking from byte 7 down leaves byte 0 in the lowest position, so {0x01, 0, 0, 0, 0, 0, 0, 0}
// gives 1, matching how the expected digests are listed.
uint64_t littleEndian(const std::array<uint8_t, 8>& bytes)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// The reference vectors of SipHash-2-4: key 00..0f, message 00..(n-1).
// They pin the structure (initialisation, padding, both output halves) that
// the 1-3 variant shares.
TEST(SipHash, MatchesReferenceVectorsOf24In64BitForm)
{
    struct Case {
        size_t length;
        std::array<uint8_t, 8> output;
    };
    // Lengths 15 and 63 each end in a 7-byte tail after one and seven full 8-byte blocks, so
    // padding is tested both with and without whole blocks before it.
    const Case cases[] = {
        { 0, { 0x31, 0x0e, 0x0e, 0xdd, 0x47, 0xdb, 0x6f, 0x72 } },
        { 1, { 0xfd, 0x67, 0xdc, 0x93, 0xc5, 0x39, 0xf8, 0x74 } },
        { 2, { 0x5a, 0x4f, 0xa9, 0xd9, 0x09, 0x80, 0x6c, 0x0d } },
        { 15, { 0xe5, 0x45, 0xbe, 0x49, 0x61, 0xca, 0x29, 0xa1 } },
        { 63, { 0x72, 0x45, 0x06, 0xeb, 0x4c, 0x32, 0x8a, 0x95 } },
    };
    for (const Case& c : cases) {
        // A fresh hasher per case keeps earlier input from carrying over.
        platform::SipHasher24_64 hasher(referenceK0, referenceK1);
        hasher.write(countingMessage(c.length));
        EXPECT_EQ(hasher.finish64(), littleEndian(c.output)) << "length " << c.length;
    }
}

TEST(SipHash, MatchesReferenceVectorsOf24In128BitForm)
{
    struct Case {
        size_t length;
        std::array<uint8_t, 8> first;
        std::array<uint8_t, 8> second;
    };
    // Both halves of the 128-bit digest are listed byte-wise and compared in order, first then
    // second.
    const Case cases[] = {
        { 0, { 0xa3, 0x81, 0x7f, 0x04, 0xba, 0x25, 0xa8, 0xe6 }, { 0x6d, 0xf6, 0x72, 0x14, 0xc7, 0x55, 0x02, 0x93 } },
        { 1, { 0xda, 0x87, 0xc1, 0xd8, 0x6b, 0x99, 0xaf, 0x44 }, { 0x34, 0x76, 0x59, 0x11, 0x9b, 0x22, 0xfc, 0x45 } },
        { 2, { 0x81, 0x77, 0x22, 0x8d, 0xa4, 0xa4, 0x5d, 0xc7 }, { 0xfc, 0xa3, 0x8b, 0xde, 0xf6, 0x0a, 0xff, 0xe4 } },
        { 3, { 0x9c, 0x70, 0xb6, 0x0c, 0x52, 0x67, 0xa9, 0x4e }, { 0x5f, 0x33, 0xb6, 0xb0, 0x29, 0x85, 0xed, 0x51 } },
    };
    for (const Case& c : cases) {
        platform::SipHasher24_128 hasher(referenceK0, referenceK1);
        hasher.write(countingMessage(c.length));
        EXPECT_EQ(hasher.finish128(), (SipHash128 { littleEndian(c.first), littleEndian(c.second) })) << "length " << c.length;
    }
}

// SipHash-1-3 against a plain independent implementation, for every tail
// length, several blocks, and keys with high bits set.
TEST(SipHash, OneThreeAgreesWithPlainImplementation)
{
    const std::pair<uint64_t, uint64_t> keys[] = { { 0, 0 }, { 0, 0x5eed }, { referenceK0, referenceK1 }, { ~0ull, 0x8000000000000001ull } };
    for (auto [k0, k1] : keys) {
        // Lengths 0 to 40 give every tail length from 0 to 7 over zero to five full blocks.
        for (size_t length = 0; length <= 40; ++length) {
            std::vector<uint8_t> message = countingMessage(length);
            for (auto& byte : message)
                byte = static_cast<uint8_t>(byte * 37 + 0xa5);
            platform::SipHasher13_128 hasher(k0, k1);
            hasher.write(message);
            auto [first, second] = fixtures::reference_siphash13_128(k0, k1, message);
            EXPECT_EQ(hasher.finish128(), (SipHash128 { first, second })) << "length " << length << " key " << k1;
        }
    }
}

TEST(SipHash, SplitWritesEqualOneWrite)
{
    std::vector<uint8_t> message = countingMessage(29);
    platform::SipHasher13_128 whole(0, 42);
    whole.write(message);
    platform::SipHasher13_128 pieces(0, 42);
    std::span<const uint8_t> all(message);
    // Pieces of 3, 9 and 17 bytes cross the 8-byte block edges mid-write, so the hasher must carry
    // partial blocks between calls.
    pieces.write(all.first(3));
    pieces.write(all.subspan(3, 9));
    pieces.write(all.subspan(12));
    EXPECT_EQ(whole.finish128(), pieces.finish128());

    platform::SipHasher13_128 prefixed(0, 42);
    // These eight little-endian bytes are 00 to 07, the same as the message's first eight, so
    // writing from offset 8 completes identical input.
    prefixed.write_u64_le(0x0706050403020100ull);
    prefixed.write(all.subspan(8));
    platform::SipHasher13_128 plain(0, 42);
    plain.write(message);
    EXPECT_EQ(prefixed.finish128(), plain.finish128());
}

} // namespace
