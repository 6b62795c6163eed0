/*
 * Serves embedded assets and per-page CSP hashes from tables built with a compress-hash-displace
 * perfect hash. perfect_hash_slot turns a key into a slot. lookup and csp_hashes_for_page then
 * check the key stored in that slot, because every key lands on some slot. lookup returns the
 * asset's bytes Brotli-decompressed, while iterate hands each visitor the stored compressed bytes.
 */
#include "platform/assets.h"

#include "brotli_decoder.h"
#include "perfect_hash.h"
#include "siphash.h"

namespace platform {

std::optional<size_t> perfect_hash_slot(uint64_t hash_key, std::span<const std::pair<uint32_t, uint32_t>> displacements,
    size_t entry_count, std::string_view key)
{
    if (displacements.empty() || !entry_count)
        return std::nullopt;

    SipHasher13_128 hasher(0, hash_key);
    hasher.write_u64_le(key.size());
    hasher.write({ reinterpret_cast<const uint8_t*>(key.data()), key.size() });
    SipHash128 hash = hasher.finish128();

    // The 128-bit hash is split into three 32-bit parts. The high half of `first` picks the
    // displacement pair, and the low halves of `first` and `second` place the key using that pair.
    uint32_t g = static_cast<uint32_t>(hash.first >> 32);
    uint32_t f1 = static_cast<uint32_t>(hash.first);
    uint32_t f2 = static_cast<uint32_t>(hash.second);
    auto [d1, d2] = displacements[g % displacements.size()];
    // Unsigned 32-bit arithmetic wraps, as the scheme intends.
    uint32_t index = d2 + f1 * d1 + f2;
    return index % entry_count;
}

std::optional<std::vector<uint8_t>> EmbeddedAssetTable::lookup(std::string_view key) const
{
    auto slot = perfect_hash_slot(hash_key, displacements, asset_entries.size(), key);
    if (!slot)
        return std::nullopt;
    const EmbeddedAsset& entry = asset_entries[*slot];
    // A key that is not in the table still maps to a slot holding some other entry, so this
    // comparison is what turns that case into a miss.
    if (entry.key != key)
        return std::nullopt;
    // Decoded afresh on every hit: the table keeps no state, so concurrent
    // lookups need no lock.
    return brotli_decompress(entry.compressed_bytes);
}

void EmbeddedAssetTable::iterate(const std::function<void(std::string_view, std::span<const uint8_t>)>& visit) const
{
    for (const EmbeddedAsset& entry : asset_entries)
        visit(entry.key, entry.compressed_bytes);
}

std::vector<std::string_view> EmbeddedAssetTable::csp_hashes_for_page(std::string_view path) const
{
    // The global hashes come first and the page's own hashes are appended after them. A path
    // without its own entry gets the global list alone.
    std::vector<std::string_view> hashes(global_csp_hashes.begin(), global_csp_hashes.end());
    auto slot = perfect_hash_slot(page_csp_hashes.hash_key, page_csp_hashes.displacements, page_csp_hashes.entries.size(), path);
    if (slot && page_csp_hashes.entries[*slot].page == path)
        hashes.insert(hashes.end(), page_csp_hashes.entries[*slot].hashes.begin(), page_csp_hashes.entries[*slot].hashes.end());
    return hashes;
}

} // namespace platform
