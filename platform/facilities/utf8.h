#pragma once

#include <string>
#include <string_view>

namespace platform {

// `text` with each maximal ill-formed UTF-8 subpart replaced by U+FFFD.
std::string replace_invalid_utf8(std::string_view text);

} // namespace platform
