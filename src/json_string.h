// Text as a JSON string literal (RFC 8259), for embedding in a script.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vornik {

// The quoted literal: quote and backslash escaped, the five short escapes
// (\b \t \n \f \r), every other control character below U+0020 as \u00xx in
// lower-case hex, everything else ("/" and non-ASCII included) unchanged.
// Nothing when `text` is not valid UTF-8: a JSON text must be Unicode.
std::optional<std::string> encode_json_string(std::string_view text);

} // namespace vornik
