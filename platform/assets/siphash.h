// SipHash with a chosen number of compression and finalisation rounds, in
// its 64- and 128-bit forms. Streaming, so that a key can be hashed together
// with a prefix without building a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

struct SipHash128 {
    uint64_t first { 0 };
    uint64_t second { 0 };
    friend bool operator==(const SipHash128&, const SipHash128&) = default;
};

// The 128-bit form differs from the 64-bit one from the first step on, so
// the width is part of the type.
template<int compressionRounds, int finalizationRounds, bool wide>
class SipHasher {
public:
    // The four state words start as the two keys mixed with SipHash's fixed initialisation
    // constants. The 128-bit form also flips 0xee into v1.
    constexpr SipHasher(uint64_t k0, uint64_t k1)
        : m_v0(k0 ^ 0x736f6d6570736575ull)
        , m_v1(k1 ^ 0x646f72616e646f6dull ^ (wide ? 0xeeull : 0))
        , m_v2(k0 ^ 0x6c7967656e657261ull)
        , m_v3(k1 ^ 0x7465646279746573ull)
    {
    }

    constexpr void write(std::span<const uint8_t> bytes)
    {
        for (uint8_t byte : bytes) {
            // Bytes collect little-endian in m_tail, and every eighth byte completes a word that
            // is compressed and cleared. A caller may therefore split the input across calls at
            // any point without changing the hash.
            m_tail |= static_cast<uint64_t>(byte) << (8 * (m_length & 7));
            ++m_length;
            if (!(m_length & 7)) {
                compress(m_tail);
                m_tail = 0;
            }
        }
    }

    // The value goes through the same byte path as eight little-endian bytes: 5 becomes 05 00 00
    // 00 00 00 00 00.
    constexpr void write_u64_le(uint64_t value)
    {
        uint8_t bytes[8] { };
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<uint8_t>(value >> (8 * i));
        write(bytes);
    }

    // This changes the state, so a second finish on the same hasher does not return the same hash.
    constexpr uint64_t finish64() requires(!wide)
    {
        finishInput(0xff);
        return m_v0 ^ m_v1 ^ m_v2 ^ m_v3;
    }

    constexpr SipHash128 finish128() requires wide
    {
        // The marks 0xee here and 0xdd into v1 below tell the two 64-bit halves apart. The second
        // half costs another finalizationRounds rounds.
        finishInput(0xee);
        SipHash128 result;
        result.first = m_v0 ^ m_v1 ^ m_v2 ^ m_v3;
        m_v1 ^= 0xdd;
        for (int i = 0; i < finalizationRounds; ++i)
            round();
        result.second = m_v0 ^ m_v1 ^ m_v2 ^ m_v3;
        return result;
    }

private:
    // `bits` is only 13, 16, 17, 21 or 32 here, so the right shift never reaches 64.
    static constexpr uint64_t rotl(uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

    constexpr void round()
    {
        m_v0 += m_v1;
        m_v1 = rotl(m_v1, 13);
        m_v1 ^= m_v0;
        m_v0 = rotl(m_v0, 32);
        m_v2 += m_v3;
        m_v3 = rotl(m_v3, 16);
        m_v3 ^= m_v2;
        m_v0 += m_v3;
        m_v3 = rotl(m_v3, 21);
        m_v3 ^= m_v0;
        m_v2 += m_v1;
        m_v1 = rotl(m_v1, 17);
        m_v1 ^= m_v2;
        m_v2 = rotl(m_v2, 32);
    }

    // The word enters v3 before the rounds and v0 after them.
    constexpr void compress(uint64_t word)
    {
        m_v3 ^= word;
        for (int i = 0; i < compressionRounds; ++i)
            round();
        m_v0 ^= word;
    }

    constexpr void finishInput(uint64_t finalizationMark)
    {
        // The last word holds up to seven leftover bytes plus the low byte of the total length in
        // its top byte. For example, 11 bytes written leaves 3 in the tail, and 11 goes into bits
        // 56 to 63.
        compress(m_tail | (static_cast<uint64_t>(m_length) << 56));
        m_v2 ^= finalizationMark;
        for (int i = 0; i < finalizationRounds; ++i)
            round();
    }

    uint64_t m_v0;
    uint64_t m_v1;
    uint64_t m_v2;
    uint64_t m_v3;
    // The pending bytes of the incomplete word; m_length below counts every byte written.
    uint64_t m_tail { 0 };
    uint64_t m_length { 0 };
};

using SipHasher13_128 = SipHasher<1, 3, true>;
using SipHasher24_128 = SipHasher<2, 4, true>;
using SipHasher24_64 = SipHasher<2, 4, false>;

} // namespace platform
