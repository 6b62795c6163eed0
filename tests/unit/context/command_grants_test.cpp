// The command grant table, and every key of it walked through the page-call
// check for each kind of calling page.
#include "vornik/context.h"

#include "platform/page_call.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The host that the remote grants cover; every remote origin below is built from it, so the tests
// follow whatever host the build sets.
const std::string home_host = VORNIK_HOME_HOST;

// Built once on first use and shared by every test and by `call()`.
const platform::AccessControlTables& tables()
{
    static const platform::AccessControlTables built = vornik::build_access_control();
    return built;
}

// The five keys that both windows and the home host's pages may call.
const std::set<std::string> window_control_keys { "plugin:window|set_focus", "plugin:window|set_ignore_cursor_events", "plugin:window|show",
    "plugin:window|start_dragging", "plugin:window|unminimize" };

// The keys that the local pages of `main` alone may call, by component.
const std::vector<std::pair<std::string, std::vector<std::string>>> main_only_keys {
    { "app", { "bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows", "toolkit_version", "version" } },
    { "event", { "emit", "emit_to", "listen", "unlisten" } },
    { "image", { "from_bytes", "from_path", "new", "rgba", "size" } },
    { "menu", { "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend", "remove", "remove_at",
                  "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
                  "set_checked", "set_enabled", "set_icon", "set_text", "text" } },
    { "path", { "basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory", "resolve_external_bin" } },
    { "resources", { "close" } },
    { "tray", { "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_templated", "set_icon_with_as_template", "set_menu",
                  "set_native_icon", "set_show_menu_on_left_click", "set_show_menu_on_right_click", "set_temp_dir_path", "set_title", "set_tooltip",
                  "set_visible", "show_menu" } },
    { "webview", { "get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size" } },
    { "window", { "activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows", "inner_position", "inner_size",
                    "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen",
                    "is_maximizable", "is_maximized", "is_minimizable", "is_minimized", "is_resizable", "is_visible", "monitor_from_point",
                    "outer_position", "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "theme", "title" } },
};

// Reduces compiled window patterns to their source texts so they can be compared as strings.
std::vector<std::string> labels(const std::vector<platform::GlobPattern>& patterns)
{
    std::vector<std::string> texts;
    for (const auto& pattern : patterns)
        texts.push_back(pattern.text);
    return texts;
}

// The main-only lists hold 8, 4, 5, 22, 9, 1, 16, 4 and 28 commands, 97 in all, plus 5
// window-control keys makes 102. The expected size of 102 therefore also proves the two groups
// share no key.
TEST(CommandGrants, KeysAndOrder)
{
    const auto& grants = tables().command_grants;
    ASSERT_EQ(grants.size(), 102u);
    // The table iterates in key order, from the first "app" key to the last "window" key.
    EXPECT_EQ(grants.begin()->first, "plugin:app|bundle_type");
    EXPECT_EQ(grants.rbegin()->first, "plugin:window|unminimize");

    std::set<std::string> expected = window_control_keys;
    for (const auto& [component, commands] : main_only_keys) {
        for (const auto& command : commands)
            expected.insert("plugin:" + component + "|" + command);
    }
    EXPECT_EQ(expected.size(), 102u);
    std::set<std::string> actual;
    for (const auto& [key, list] : grants)
        actual.insert(key);
    EXPECT_EQ(actual, expected);

    // The four window-control keys that sort before "theme" fall right
    // after "scene_identifier".
    auto it = grants.find("plugin:window|scene_identifier");
    // The five keys after "scene_identifier" are collected to show that window-control keys fall
    // between main-only ones in plain key order rather than being grouped. The loop does not test
    // for the end, so it relies on at least five keys following.
    std::vector<std::string> following;
    for (++it; following.size() < 5; ++it)
        following.push_back(it->first);
    EXPECT_EQ(following, (std::vector<std::string> { "plugin:window|set_focus", "plugin:window|set_ignore_cursor_events", "plugin:window|show",
                             "plugin:window|start_dragging", "plugin:window|theme" }));
}

// Every key outside the window-control set has exactly one grant: local origin, window label
// "main", no webview patterns and no scope.
TEST(CommandGrants, MainDefaultsHoldOneLocalGrantForMain)
{
    for (const auto& [key, list] : tables().command_grants) {
        if (window_control_keys.contains(key))
            continue;
        SCOPED_TRACE(key);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_TRUE(std::holds_alternative<platform::LocalOrigin>(list[0].origin));
        EXPECT_EQ(labels(list[0].window_patterns), (std::vector<std::string> { "main" }));
        EXPECT_TRUE(list[0].webview_patterns.empty());
        EXPECT_FALSE(list[0].scope_ref);
    }
}

// Each window-control key has a local grant first and a remote grant second. Both name windows
// "buddy" and "main", in that order.
TEST(CommandGrants, WindowControlHoldsALocalThenARemoteGrantForBothWindows)
{
    std::set<const platform::UrlPattern*> compiled;
    for (const auto& key : window_control_keys) {
        SCOPED_TRACE(key);
        const auto& list = tables().command_grants.at(key);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_TRUE(std::holds_alternative<platform::LocalOrigin>(list[0].origin));
        ASSERT_TRUE(std::holds_alternative<platform::RemoteOrigin>(list[1].origin));
        const auto& remote = std::get<platform::RemoteOrigin>(list[1].origin);
        EXPECT_EQ(remote.pattern_text, "https://" + home_host + "/*");
        ASSERT_TRUE(remote.pattern);
        compiled.insert(remote.pattern.get());
        for (const auto& grant : list) {
            EXPECT_EQ(labels(grant.window_patterns), (std::vector<std::string> { "buddy", "main" }));
            EXPECT_TRUE(grant.webview_patterns.empty());
            EXPECT_FALSE(grant.scope_ref);
        }
    }
    // Five distinct pointers means no two keys share one compiled remote pattern.
    EXPECT_EQ(compiled.size(), 5u) << "each remote grant holds a pattern compiled for it";
}

// With no denials and no scopes, every refusal in the walk below comes from a missing grant. With
// app commands not gated, unprefixed identifiers from local pages reach the handler lookup.
TEST(CommandGrants, DenialsAndScopesAreEmpty)
{
    EXPECT_TRUE(tables().command_denials.empty());
    EXPECT_TRUE(tables().grant_scopes.by_ref.empty());
    EXPECT_FALSE(tables().app_commands_gated);
}

// A platform that provides every command of the catalogue's groups except the
// two window queries that no desktop window component has, so that the walk
// shows the grant check's own decisions. What the GTK bridge really serves is
// held against the table in the bridge's own tests.
platform::PageCallEnvironment desktop_environment()
{
    // Each catalog entry with permission entries adds its allowed commands to the component that
    // `command_component` derives from the entry's key; entries without any are skipped.
    platform::PageCallEnvironment environment;
    environment.local_scheme = "app";
    environment.local_host = "localhost";
    for (const auto& [key, manifest] : tables().permission_catalog) {
        if (manifest.permission_entries.empty())
            continue;
        auto& commands = environment.components[platform::command_component(key)];
        for (const auto& [id, entry] : manifest.permission_entries) {
            for (const auto& command : entry.commands_allow)
                commands.insert(command);
        }
    }
    // Dropping these two leaves keys that pass the grant check but then fail as "not found",
    // separating the two kinds of refusal.
    environment.components["window"].erase("activity_name");
    environment.components["window"].erase("scene_identifier");
    return environment;
}

platform::Result<platform::AllowedPageCall> call(std::string_view identifier, std::string_view window, std::string_view origin)
{
    // Built once; every call shares it.
    static const platform::PageCallEnvironment environment = desktop_environment();
    // The window label also serves as the webview label, and the caller is derived from the origin
    // text alone.
    platform::PageCall page_call { identifier, window, window, platform::caller_from_origin(origin) };
    return platform::check_page_call(tables(), environment, page_call);
}

std::string answer(const platform::Result<platform::AllowedPageCall>& result)
{
    // Collapses a result to "allowed" or its error text so that expectations can be plain strings.
    return result ? "allowed" : result.error().message;
}

// Fifteen callers against all 102 keys. An ACL denial names the full key, while a granted key that
// the platform lacks names only the bare command. Denial comes first: "buddy" from the local
// origin gets the ACL message for "activity_name", not "not found".
TEST(PageCallWalk, WhatEachPageMayCall)
{
    const std::string local = "app://localhost";
    const std::string home = "https://" + home_host;
    enum class May { Everything, WindowControl, Nothing };
    struct Caller {
        std::string origin;
        std::string window;
        May may;
    };
    const Caller callers[] {
        { local, "main", May::Everything },
        { local, "buddy", May::WindowControl },
        { home, "main", May::WindowControl },
        { home, "buddy", May::WindowControl },
        { "https://" + home_host + ":443", "buddy", May::WindowControl }, // the default port is no port
        { "http://" + home_host, "main", May::Nothing },
        { "https://sub." + home_host, "main", May::Nothing },
        { "https://" + home_host + ":8443", "main", May::Nothing },
        { "https://" + home_host + ".evil.test", "main", May::Nothing },
        { "https://accounts.google.com", "main", May::Nothing },
        { "https://elsewhere.test", "buddy", May::Nothing },
        { "null", "main", May::Nothing },
        { local, "Main", May::Nothing }, // labels match whole and with case
        { local, "companion", May::Nothing },
        { "app://elsewhere", "main", May::Nothing }, // the local-content scheme from another host
    };
    // Counted so that the final check proves every caller met every key: 102 × 15 = 1530.
    size_t checked = 0;
    for (const auto& caller : callers) {
        for (const auto& [key, list] : tables().command_grants) {
            SCOPED_TRACE(caller.origin + " in " + caller.window + " calls " + key);
            bool granted = caller.may == May::Everything || (caller.may == May::WindowControl && window_control_keys.contains(key));
            std::string expected = "allowed";
            if (!granted)
                expected = "Command " + key + " not allowed by ACL";
            else if (key == "plugin:window|activity_name")
                expected = "Command activity_name not found";
            else if (key == "plugin:window|scene_identifier")
                expected = "Command scene_identifier not found";
            EXPECT_EQ(answer(call(key, caller.window, caller.origin)), expected);
            ++checked;
        }
    }
    EXPECT_EQ(checked, 102u * std::size(callers));
}

// An allowed call carries only the grants that matched the caller. Local "main" calling "show"
// keeps just the local grant, although the list holds two.
TEST(PageCallWalk, AllowedCallsCarryTheirGrantsInListOrder)
{
    auto local = call("plugin:window|show", "main", "app://localhost");
    ASSERT_TRUE(local);
    EXPECT_EQ(local.value().component, "window");
    EXPECT_EQ(local.value().command, "show");
    ASSERT_EQ(local.value().grants.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<platform::LocalOrigin>(local.value().grants[0].origin));

    auto remote = call("plugin:window|set_ignore_cursor_events", "buddy", "https://" + home_host);
    ASSERT_TRUE(remote);
    ASSERT_EQ(remote.value().grants.size(), 1u);
    const auto& kept = std::get<platform::RemoteOrigin>(remote.value().grants[0].origin);
    const auto& held = std::get<platform::RemoteOrigin>(tables().command_grants.at("plugin:window|set_ignore_cursor_events")[1].origin);
    // The kept remote grant is entry [1] of the table's list and points to the same compiled
    // pattern, not to a copy.
    EXPECT_EQ(kept.pattern.get(), held.pattern.get()) << "a kept grant shares the compiled pattern";
}

TEST(PageCallWalk, IdentifiersOutsideTheTable)
{
    const std::string home = "https://" + home_host;
    struct Case {
        std::string identifier;
        std::string origin;
        std::string window;
        std::string expected;
    };
    // "plugin:window|show|extra" is denied rather than split. The empty identifier gives a message
    // with two spaces around the missing name. Unprefixed names pass the grant check from local
    // pages and then find no handler, while remote and "null" origins are refused by the ACL
    // first.
    const Case cases[] {
        // A component's command that no grant covers, and components that do not exist.
        { "plugin:window|close", "app://localhost", "main", "Command plugin:window|close not allowed by ACL" },
        { "plugin:window|hide", home, "main", "Command plugin:window|hide not allowed by ACL" },
        { "plugin:nothing|show", "app://localhost", "main", "Command plugin:nothing|show not allowed by ACL" },
        { "plugin:opener|open_url", "app://localhost", "main", "Command plugin:opener|open_url not allowed by ACL" },
        { "plugin:autostart|enable", home, "main", "Command plugin:autostart|enable not allowed by ACL" },
        { "plugin:webview|print", "app://localhost", "main", "Command plugin:webview|print not allowed by ACL" },
        { "plugin:app|version", "app://localhost", "buddy", "Command plugin:app|version not allowed by ACL" },
        { "plugin:window|is_visible", home, "main", "Command plugin:window|is_visible not allowed by ACL" },
        { "plugin:window|show|extra", "app://localhost", "main", "Command plugin:window|show|extra not allowed by ACL" },
        { "", "app://localhost", "main", "Command  not found" },
        // Without the prefix: the application's own handler has no command.
        { "greet", "app://localhost", "main", "Command greet not found" },
        { "greet", "app://localhost", "buddy", "Command greet not found" },
        { "window|show", "app://localhost", "main", "Command window|show not found" },
        { "greet", home, "main", "Command greet not allowed by ACL" },
        { "greet", "https://elsewhere.test", "main", "Command greet not allowed by ACL" },
        { "greet", "null", "main", "Command greet not allowed by ACL" },
        // The channel-fetch command passes the grant check from every page;
        // this platform has no component that provides it.
        { std::string(platform::channel_fetch_command), "https://elsewhere.test", "main", "plugin bridge not found" },
        { std::string(platform::channel_fetch_command), "app://localhost", "buddy", "plugin bridge not found" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(answer(call(c.identifier, c.window, c.origin)), c.expected) << c.identifier << " from " << c.origin << " in " << c.window;
}

} // namespace
