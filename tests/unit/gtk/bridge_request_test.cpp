/*
 * Checks the helpers for incoming bridge requests: one percent-decodes a request path into a
 * command name, the other picks which Origin value is echoed back.
 */
#include "bridge_request.h"

#include <gtest/gtest.h>

namespace {

using platform::bridge_allow_origin;
using platform::bridge_command_from_path;

TEST(BridgeCommand, DecodesThePath)
{
    struct Case {
        std::string_view path;
        std::optional<std::string> command;
    };
    // A leading slash is dropped and well-formed %XX escapes are decoded, %2F included. Malformed
    // escapes stay as written, and a path that is empty or only "/" yields no command.
    const Case cases[] = {
        { "/plugin%3Awindow%7Cshow", "plugin:window|show" },
        { "/plugin:app|name", "plugin:app|name" },
        { "plain", "plain" },
        { "/%E2%9C%93", "\xE2\x9C\x93" },
        { "/100%", "100%" }, // a lone "%" stays
        { "/%zz%4", "%zz%4" },
        { "/%2F", "/" },
        { "/", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(bridge_command_from_path(c.path), c.command) << c.path;
}

TEST(BridgeAllowOrigin, EchoesPlainOriginsOnly)
{
    // Origins are echoed unchanged, "null" included. A missing or empty origin, or one holding a
    // line break, yields nothing.
    EXPECT_EQ(bridge_allow_origin("https://home.example"), "https://home.example");
    EXPECT_EQ(bridge_allow_origin("app://localhost"), "app://localhost");
    EXPECT_EQ(bridge_allow_origin("null"), "null");
    EXPECT_EQ(bridge_allow_origin(nullptr), std::nullopt);
    EXPECT_EQ(bridge_allow_origin(""), std::nullopt);
    EXPECT_EQ(bridge_allow_origin("https://a.example\r\nX-Evil: 1"), std::nullopt);
}

} // namespace
