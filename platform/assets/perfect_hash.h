#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace platform {

// The slot of a key in a table made by the compress-hash-displace scheme:
// SipHash-1-3 (128-bit, keys 0 and `hash_key`) over the key's length as a
// little-endian u64 followed by its bytes picks a displacement pair, which
// places the key among the entries. Nothing for an empty table. The caller
// still compares the key: every key lands on some slot.
std::optional<size_t> perfect_hash_slot(uint64_t hash_key, std::span<const std::pair<uint32_t, uint32_t>> displacements,
    size_t entry_count, std::string_view key);

} // namespace platform
