#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Replaces each maximal invalid UTF-8 subpart with U+FFFD, the way browsers
// decode UTF-8; valid text comes back unchanged.
std::string utf8_lossy(std::span<const uint8_t>);
std::string utf8_lossy(std::string_view);

// The same repair in place; costs one scan when the bytes are valid.
void repair_utf8(std::vector<uint8_t>&);

// Decodes every "%" followed by two hex digits; any other "%" stays as it is.
std::string percent_decode(std::string_view);

} // namespace platform
