// The page-call check on a small table of its own: denials, label patterns,
// local origins, and the gate on application commands.
#include "platform/page_call.h"

#include <gtest/gtest.h>

namespace {

// Builds a grant for the local origin, turning each window label into one window pattern and each
// web-view label into one web-view pattern, in order.
platform::CommandGrant local_grant(std::vector<std::string> windows, std::vector<std::string> webviews = { })
{
    platform::CommandGrant grant;
    grant.origin = platform::LocalOrigin { };
    for (auto& label : windows)
        grant.window_patterns.push_back({ std::move(label) });
    for (auto& label : webviews)
        grant.webview_patterns.push_back({ std::move(label) });
    return grant;
}

// Starts from a local grant for the windows, then swaps in a remote origin that holds both the
// pattern text and its compiled form; a pattern that does not compile is reported as a test
// failure.
platform::CommandGrant remote_grant(const std::string& pattern, std::vector<std::string> windows)
{
    platform::CommandGrant grant = local_grant(std::move(windows));
    auto compiled = platform::compile_remote_origin_pattern(pattern);
    EXPECT_TRUE(compiled) << compiled.error().message;
    grant.origin = platform::RemoteOrigin { pattern, compiled.value() };
    return grant;
}

// Holds one small environment and set of tables that each test may change before calling check.
class PageCallCheck : public testing::Test {
protected:
    PageCallCheck()
    {
        m_environment.local_scheme = "app";
        m_environment.local_host = "localhost";
        m_environment.platform_schemes = { "app-internal" };
        m_environment.components["window"] = { "show", "hide", "close" };
        m_environment.components["bridge"] = { "fetch_channel_data" };
        m_environment.app_commands = { "greet" };

        m_tables.command_grants["plugin:window|show"] = { remote_grant("https://site.test/*", { "win-*" }), local_grant({ "main" }) };
        // The second grant's window pattern matches nothing, yet the case in window side and web
        // view panel is allowed through its web-view pattern alone; "Panel" is refused because
        // patterns keep case.
        m_tables.command_grants["plugin:window|hide"] = { local_grant({ "main" }), local_grant({ "nomatch" }, { "panel" }) };
        m_tables.command_grants["plugin:window|close"] = { local_grant({ "*" }), remote_grant("https://site.test", { "*" }) };
        // The denial's window pattern is other, yet the cases show it refuses a.site.test in
        // window main; plain site.test does not match *.site.test and stays allowed.
        m_tables.command_denials["plugin:window|close"] = { remote_grant("https://*.site.test", { "other" }) };
        m_tables.command_grants["greet"] = { remote_grant("https://site.test", { "main" }) };
    }

    platform::Result<platform::AllowedPageCall> check(std::string_view identifier, std::string_view origin, std::string_view window = "main", std::string_view webview = "main")
    {
        // The caller is derived from the origin text; window and web view default to main.
        return platform::check_page_call(m_tables, m_environment, { identifier, window, webview, platform::caller_from_origin(origin) });
    }
    std::string answer(std::string_view identifier, std::string_view origin, std::string_view window = "main", std::string_view webview = "main")
    {
        auto result = check(identifier, origin, window, webview);
        // Flattens the result to "allowed:N", where N is the number of matching grants returned,
        // or to the error message, so each case compares one string.
        return result ? "allowed:" + std::to_string(result.value().grants.size()) : result.error().message;
    }

    platform::AccessControlTables m_tables;
    platform::PageCallEnvironment m_environment;
};

TEST_F(PageCallCheck, Decisions)
{
    struct Case {
        const char* identifier;
        const char* origin;
        const char* window;
        const char* webview;
        const char* expected;
    };
    // A local call to greet is allowed with zero grants. Bridge's command is allowed with zero
    // grants even from an unlisted remote origin, while an extra "|x" part with no grant entry of
    // its own is refused.
    const Case cases[] {
        { "plugin:window|show", "app://localhost", "main", "main", "allowed:1" },
        { "plugin:window|show", "app-internal://anything", "main", "main", "allowed:1" }, // a scheme the platform serves
        { "plugin:window|show", "app://localhost:8080", "main", "main", "allowed:1" },
        { "plugin:window|show", "app://other", "main", "main", "Command plugin:window|show not allowed by ACL" },
        { "plugin:window|show", "https://site.test", "win-2", "x", "allowed:1" }, // glob window pattern
        { "plugin:window|show", "https://site.test", "main", "main", "Command plugin:window|show not allowed by ACL" },
        { "plugin:window|hide", "app://localhost", "side", "panel", "allowed:1" }, // web-view pattern
        { "plugin:window|hide", "app://localhost", "side", "Panel", "Command plugin:window|hide not allowed by ACL" },
        // A matching denial outweighs every grant, whatever the window.
        { "plugin:window|close", "https://a.site.test", "main", "main", "Command plugin:window|close not allowed by ACL" },
        { "plugin:window|close", "https://site.test", "main", "main", "allowed:1" },
        { "plugin:window|close", "app://localhost", "any", "main", "allowed:1" },
        // Application commands: local calls need no grant unless gated.
        { "greet", "app://localhost", "main", "main", "allowed:0" },
        { "greet", "https://site.test", "main", "main", "allowed:1" },
        { "greet", "https://site.test", "buddy", "buddy", "Command greet not allowed by ACL" },
        { "wave", "app://localhost", "main", "main", "Command wave not found" },
        // Component and command names.
        { "plugin:bridge|fetch_channel_data", "https://elsewhere.test", "x", "x", "allowed:0" },
        { "plugin:bridge|fetch_channel_data|x", "https://elsewhere.test", "x", "x", "Command plugin:bridge|fetch_channel_data|x not allowed by ACL" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(answer(c.identifier, c.origin, c.window, c.webview), c.expected) << c.identifier << " from " << c.origin << " in " << c.window;
}

// With a grant filed under the full identifier, a third "|" part is ignored when naming the
// component and command. Without "|" the command name is empty, hence the two spaces in the
// message. A granted command of a component missing from the environment fails on the component.
TEST_F(PageCallCheck, SplitsTheIdentifier)
{
    m_tables.command_grants["plugin:window|show|more"] = { local_grant({ "main" }) };
    m_tables.command_grants["plugin:window"] = { local_grant({ "main" }) };
    m_tables.command_grants["plugin:tray|new"] = { local_grant({ "main" }) };
    auto extra = check("plugin:window|show|more", "app://localhost");
    ASSERT_TRUE(extra) << extra.error().message;
    EXPECT_EQ(extra.value().component, "window");
    EXPECT_EQ(extra.value().command, "show");
    EXPECT_EQ(answer("plugin:window", "app://localhost"), "Command  not found");
    EXPECT_EQ(answer("plugin:tray|new", "app://localhost"), "plugin tray not found");
}

TEST_F(PageCallCheck, GatedApplicationCommandsNeedAGrantFromLocalPagesToo)
{
    // Gating removes the free pass for local calls to application commands until a local grant is
    // added.
    m_tables.app_commands_gated = true;
    EXPECT_EQ(answer("greet", "app://localhost"), "Command greet not allowed by ACL");
    m_tables.command_grants["greet"].push_back(local_grant({ "main" }));
    EXPECT_EQ(answer("greet", "app://localhost"), "allowed:1");
}

TEST_F(PageCallCheck, GrantsComeInListOrder)
{
    // Only grants whose window pattern matches "abc" are returned, in table order: "a*" then "*",
    // skipping "nope".
    m_tables.command_grants["plugin:window|show"] = { local_grant({ "a*" }), local_grant({ "nope" }), local_grant({ "*" }) };
    auto result = check("plugin:window|show", "app://localhost", "abc");
    ASSERT_TRUE(result);
    ASSERT_EQ(result.value().grants.size(), 2u);
    EXPECT_EQ(result.value().grants[0].window_patterns[0].text, "a*");
    EXPECT_EQ(result.value().grants[1].window_patterns[0].text, "*");
}

TEST_F(PageCallCheck, AnOriginThatDoesNotParseIsARemoteCallerNoPatternMatches)
{
    m_tables.command_grants["plugin:window|show"].push_back(remote_grant("https://*", { "*" }));
    EXPECT_EQ(answer("plugin:window|show", "null"), "Command plugin:window|show not allowed by ACL");
    EXPECT_EQ(answer("greet", ""), "Command greet not allowed by ACL");
    EXPECT_EQ(answer("plugin:window|show", "https://any.test", "w"), "allowed:1");
}

} // namespace
