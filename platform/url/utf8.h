// UTF-8 repair for text that comes from outside. The parser works on bytes,
// which is only sound once every sequence is well formed.
#pragma once

#include <string>
#include <string_view>

namespace platform::url_detail {

bool is_valid_utf8(std::string_view);

// Replaces every ill-formed sequence with U+FFFD, one replacement for each
// maximal invalid subpart, as the Encoding Standard's UTF-8 decoder does.
std::string repair_utf8(std::string_view);

} // namespace platform::url_detail
