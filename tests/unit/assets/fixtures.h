// Small asset tables for tests: entries placed by an independent
// implementation of the table's hash, so a fixture shows a wrong slot.
#pragma once

#include "platform/assets.h"

#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

inline std::vector<uint8_t> bytes(std::string_view text)
{
    return { text.begin(), text.end() };
}

inline std::string text(const std::vector<uint8_t>& bytes)
{
    return { bytes.begin(), bytes.end() };
}

inline std::vector<uint8_t> brotli(std::string_view input, int quality = 5)
{
    std::vector<uint8_t> output(BrotliEncoderMaxCompressedSize(input.size()) + 64);
    size_t size = output.size();
    if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, input.size(),
            reinterpret_cast<const uint8_t*>(input.data()), &size, output.data()))
        throw std::runtime_error("brotli compression failed");
    output.resize(size);
    return output;
}

// SipHash-1-3, 128-bit output, written plainly from the algorithm's
// description: pad the whole message, then process it word by word.
inline std::pair<uint64_t, uint64_t> reference_siphash13_128(uint64_t k0, uint64_t k1, const std::vector<uint8_t>& message)
{
    auto rotl = [](uint64_t x, int b) { return (x << b) | (x >> (64 - b)); };
    uint64_t v[4] = { k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull ^ 0xee, k0 ^ 0x6c7967656e657261ull,
        k1 ^ 0x7465646279746573ull };
    auto sipRound = [&] {
        v[0] += v[1], v[1] = rotl(v[1], 13), v[1] ^= v[0], v[0] = rotl(v[0], 32);
        v[2] += v[3], v[3] = rotl(v[3], 16), v[3] ^= v[2];
        v[0] += v[3], v[3] = rotl(v[3], 21), v[3] ^= v[0];
        v[2] += v[1], v[1] = rotl(v[1], 17), v[1] ^= v[2], v[2] = rotl(v[2], 32);
    };
    std::vector<uint8_t> padded = message;
    while (padded.size() % 8 != 7)
        padded.push_back(0);
    padded.push_back(static_cast<uint8_t>(message.size()));
    for (size_t block = 0; block < padded.size(); block += 8) {
        uint64_t m = 0;
        for (int i = 7; i >= 0; --i)
            m = (m << 8) | padded[block + i];
        v[3] ^= m;
        sipRound();
        v[0] ^= m;
    }
    v[2] ^= 0xee;
    sipRound(), sipRound(), sipRound();
    uint64_t first = v[0] ^ v[1] ^ v[2] ^ v[3];
    v[1] ^= 0xdd;
    sipRound(), sipRound(), sipRound();
    return { first, v[0] ^ v[1] ^ v[2] ^ v[3] };
}

// The table's hash of a key, from the hash above: the pair selector g and
// the two placement words f1 and f2.
struct ReferenceHash {
    uint32_t g;
    uint32_t f1;
    uint32_t f2;
};

inline ReferenceHash reference_hash(uint64_t hash_key, std::string_view key)
{
    std::vector<uint8_t> message;
    for (int i = 0; i < 8; ++i)
        message.push_back(static_cast<uint8_t>(static_cast<uint64_t>(key.size()) >> (8 * i)));
    message.insert(message.end(), key.begin(), key.end());
    auto [s1, s2] = reference_siphash13_128(0, hash_key, message);
    return { static_cast<uint32_t>(s1 >> 32), static_cast<uint32_t>(s1), static_cast<uint32_t>(s2) };
}

inline size_t reference_slot(uint64_t hash_key, const std::vector<std::pair<uint32_t, uint32_t>>& displacements, size_t entries,
    std::string_view key)
{
    auto [g, f1, f2] = reference_hash(hash_key, key);
    auto [d1, d2] = displacements[g % displacements.size()];
    return static_cast<uint32_t>(d2 + f1 * d1 + f2) % entries;
}

// Displacement pairs that give each key a slot of its own among as many
// slots as keys, found the way a table generator does: keys grouped by
// their pair, the largest group placed first. `slots[i]` is key i's slot.
struct Placement {
    std::vector<std::pair<uint32_t, uint32_t>> displacements;
    std::vector<size_t> slots;
};

inline Placement place(uint64_t hash_key, const std::vector<std::string_view>& keys)
{
    size_t count = keys.size();
    // Two pairs at least where there are two keys, so that the pair selector matters.
    for (size_t pairCount = count > 1 ? 2 : 1; pairCount <= count + 2; ++pairCount) {
        Placement placement { std::vector<std::pair<uint32_t, uint32_t>>(pairCount), std::vector<size_t>(count) };
        std::vector<std::vector<size_t>> groups(pairCount);
        for (size_t i = 0; i < count; ++i)
            groups[reference_hash(hash_key, keys[i]).g % pairCount].push_back(i);
        std::vector<size_t> byGroupSize(pairCount);
        for (size_t p = 0; p < pairCount; ++p)
            byGroupSize[p] = p;
        std::sort(byGroupSize.begin(), byGroupSize.end(), [&](size_t a, size_t b) { return groups[a].size() > groups[b].size(); });
        std::vector<bool> taken(count);
        bool placedAll = true;
        for (size_t group : byGroupSize) {
            bool placed = groups[group].empty();
            for (uint32_t d1 = 0; d1 < 64 && !placed; ++d1) {
                for (uint32_t d2 = 0; d2 < 64 && !placed; ++d2) {
                    placement.displacements[group] = { d1, d2 };
                    std::vector<bool> trial = taken;
                    placed = true;
                    for (size_t key : groups[group]) {
                        size_t slot = reference_slot(hash_key, placement.displacements, count, keys[key]);
                        placed = placed && !trial[slot];
                        trial[slot] = true;
                        placement.slots[key] = slot;
                    }
                    if (placed)
                        taken = trial;
                }
            }
            placedAll = placedAll && placed;
        }
        if (placedAll)
            return placement;
    }
    throw std::runtime_error("no perfect placement found");
}

// An asset table over files given as (key, bytes to store), owning its data,
// each file in the slot the hash gives it.
class Table {
public:
    explicit Table(std::vector<std::pair<std::string, std::vector<uint8_t>>> files, uint64_t hash_key = 0x5eed)
        : m_hashKey(hash_key)
    {
        std::vector<std::string_view> keys;
        for (auto& [key, stored] : files) {
            m_keys.push_back(key);
            m_data.push_back(std::move(stored));
            keys.push_back(m_keys.back());
        }
        Placement placement = place(hash_key, keys);
        m_displacements = placement.displacements;
        m_entries.resize(keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
            m_entries[placement.slots[i]] = { m_keys[i], m_data[i] };
    }

    platform::EmbeddedAssetTable table(std::span<const std::string_view> global_hashes = { }, platform::CspHashMap pages = { }) const
    {
        return platform::EmbeddedAssetTable(m_hashKey, m_displacements, m_entries, global_hashes, pages);
    }

    uint64_t hash_key() const { return m_hashKey; }

private:
    uint64_t m_hashKey;
    std::deque<std::string> m_keys;
    std::deque<std::vector<uint8_t>> m_data;
    std::vector<std::pair<uint32_t, uint32_t>> m_displacements;
    std::vector<platform::EmbeddedAsset> m_entries;
};

} // namespace fixtures
