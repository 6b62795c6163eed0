// Reading a page-bridge request: which command the page calls and with what.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The command named by the request path "/<percent-encoded command>": one
// leading "/" dropped, then percent-decoded (a "%" not followed by two hex
// digits stays as it is). Nothing when no command is left.
std::optional<std::string> bridge_command_from_path(std::string_view path);

// The page's origin as the engine sent it in the Origin header, as a
// Access-Control-Allow-Origin value: the text itself when it is a plain
// header value, nothing when the header is missing or holds a line break or
// another control character.
std::optional<std::string> bridge_allow_origin(const char* origin_header);

} // namespace platform
