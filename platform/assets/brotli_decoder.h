#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// Decodes exactly one whole Brotli stream. A corrupt stream, one that ends
// early, or bytes left over after the stream's end give nothing.
std::optional<std::vector<uint8_t>> brotli_decompress(std::span<const uint8_t> stream);

} // namespace platform
