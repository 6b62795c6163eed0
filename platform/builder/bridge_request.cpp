/*
 * Reads a page-bridge request. The command is the path without one leading slash, percent-decoded
 * byte by byte. The allowed origin is the Origin header echoed back, unless it is missing, empty
 * or holds a control character.
 */
#include "bridge_request.h"

namespace platform {

static int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> bridge_command_from_path(std::string_view path)
{
    if (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    std::string command;
    command.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        // "/say%20hi" gives "say hi", while "/%zz" keeps "%zz".
        if (path[i] == '%' && i + 2 < path.size() && hex_value(path[i + 1]) >= 0 && hex_value(path[i + 2]) >= 0) {
            command.push_back(static_cast<char>(hex_value(path[i + 1]) * 16 + hex_value(path[i + 2])));
            i += 2;
        } else {
            command.push_back(path[i]);
        }
    }
    if (command.empty())
        return std::nullopt;
    return command;
}

std::optional<std::string> bridge_allow_origin(const char* origin_header)
{
    if (!origin_header || !*origin_header)
        return std::nullopt;
    std::string_view origin(origin_header);
    for (unsigned char c : origin) {
        // Bytes below 0x20 and DEL are refused; bytes from 0x80 up pass unchanged.
        if (c < 0x20 || c == 0x7f)
            return std::nullopt;
    }
    return std::string(origin);
}

} // namespace platform
