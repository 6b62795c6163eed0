// Embedded assets: a read-only perfect-hash table over constant, Brotli
// compressed files, and the asset-provider interface the local-content
// scheme serves from.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class AssetProvider {
public:
    virtual ~AssetProvider() = default;
    virtual void prepare() { }
    // The decompressed file, or nothing.
    virtual std::optional<std::vector<uint8_t>> lookup(std::string_view key) const = 0;
    // Every entry's key with its stored (still compressed) bytes, in table order.
    virtual void iterate(const std::function<void(std::string_view key, std::span<const uint8_t> bytes)>&) const = 0;
    virtual std::vector<std::string_view> csp_hashes_for_page(std::string_view path) const = 0;
};

struct EmbeddedAsset {
    std::string_view key;
    std::span<const uint8_t> compressed_bytes;
};

struct CspHashEntry {
    std::string_view page;
    std::span<const std::string_view> hashes;
};

struct CspHashMap {
    uint64_t hash_key { 0 };
    std::span<const std::pair<uint32_t, uint32_t>> displacements;
    std::span<const CspHashEntry> entries;
};

// A key's entry is found by the compress-hash-displace scheme: SipHash-1-3
// (128-bit, keys 0 and `hash_key`) over the key's length and bytes selects a
// displacement pair, which gives the entry's index; the key is then compared
// byte for byte. A hit is decoded from Brotli afresh every time (no cache,
// no state), so lookups may run on several threads at once. An entry that
// does not decode as one whole stream is a miss.
class EmbeddedAssetTable final : public AssetProvider {
public:
    EmbeddedAssetTable(uint64_t hash_key, std::span<const std::pair<uint32_t, uint32_t>> displacements,
        std::span<const EmbeddedAsset> asset_entries, std::span<const std::string_view> global_csp_hashes,
        CspHashMap page_csp_hashes)
        : hash_key(hash_key)
        , displacements(displacements)
        , asset_entries(asset_entries)
        , global_csp_hashes(global_csp_hashes)
        , page_csp_hashes(page_csp_hashes)
    {
    }

    std::optional<std::vector<uint8_t>> lookup(std::string_view key) const override;
    void iterate(const std::function<void(std::string_view, std::span<const uint8_t>)>&) const override;
    // The global hashes, then the page's own from `page_csp_hashes`.
    std::vector<std::string_view> csp_hashes_for_page(std::string_view path) const override;

    uint64_t hash_key;
    std::span<const std::pair<uint32_t, uint32_t>> displacements;
    std::span<const EmbeddedAsset> asset_entries;
    std::span<const std::string_view> global_csp_hashes;
    CspHashMap page_csp_hashes;
};

} // namespace platform
