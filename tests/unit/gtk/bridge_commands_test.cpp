// The page bridge's command tables: what each command answers over the
// platform's window interface (a recording fake here), and the served set
// held against the real command grant table.
#include "bridge_commands.h"
#include "page_call_check.h"

#include "platform/testing/fake_application.h"
#include "vornik/context.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace platform;
using namespace platform::gtk;
using nlohmann::json;
using platform::testing::FakeApplication;

// Granted keys that this platform does not serve, and why. Whole components
// first: the bridge has no such component, so a call ends at "plugin {} not
// found".
const std::map<std::string, std::string> unserved_components {
    { "event", "no events pass between pages and the native side" },
    { "image", "no page hands images to native code" },
    { "menu", "the menus are the shell's own, built natively" },
    { "path", "pages are given no file system paths" },
    { "resources", "pages hold no native resources to close" },
    { "tray", "the tray icon is the shell's own" },
    { "webview", "each window holds one web view, which the window commands cover" },
};
// Commands of components that the bridge has: "Command {} not found".
const std::map<std::string, std::string> unserved_commands {
    { "plugin:app|register_listener", "app listeners are handed events through the event component" },
    { "plugin:app|remove_listener", "app listeners are handed events through the event component" },
    { "plugin:window|activity_name", "a mobile window's activity; a desktop window has none" },
    { "plugin:window|scene_identifier", "a mobile window's scene; a desktop window has none" },
};

// A granted key of the form "plugin:<component>|<command>", cut into the two names that the
// bridge's tables and the refusal texts use.
struct Key {
    std::string component;
    std::string command;
};

// Drops the fixed "plugin:" prefix by its length, then cuts at the first '|': "plugin:window|show"
// leaves "window|show", the bar sits at 6, and the parts are "window" and "show". Callers must
// pass a key that starts with "plugin:" and holds a '|'; the first test asserts exactly that
// before splitting.
Key split(const std::string& key)
{
    std::string rest = key.substr(std::string_view("plugin:").size());
    size_t bar = rest.find('|');
    return { rest.substr(0, bar), rest.substr(bar + 1) };
}

// The grant tables are built on first use and kept in a function-local static, so every test here
// reads the same tables.
const AccessControlTables& grant_tables()
{
    static const AccessControlTables tables = vornik::build_access_control();
    return tables;
}

// True only when the bridge has the component and that component's command table holds the
// command. The presence check comes first, so the end iterator is never dereferenced.
bool served(const Key& key)
{
    auto component = bridge_components().find(key.component);
    return component != bridge_components().end() && component->second->contains(key.command);
}

// Sorts every granted key into one of three classes: a component the bridge lacks, a named command
// the bridge lacks, or a served command. Only the last class is counted.
TEST(BridgeCommands, EveryGrantedKeyIsServedOrNamedAsUnserved)
{
    size_t served_count = 0;
    for (const auto& [key, grants] : grant_tables().command_grants) {
        SCOPED_TRACE(key);
        // This guards split's precondition, and ASSERT ends the test at the first malformed key.
        ASSERT_TRUE(key.starts_with("plugin:") && key.find('|') != std::string::npos);
        Key parts = split(key);
        // The component exemption is checked first, so a key of an unserved component is never
        // looked up in unserved_commands.
        if (unserved_components.contains(parts.component)) {
            EXPECT_FALSE(bridge_components().contains(parts.component)) << "served, but named as unserved";
        } else if (unserved_commands.contains(key)) {
            // An unserved command must belong to a component the bridge has, or its refusal would
            // read "plugin … not found" rather than "Command … not found".
            EXPECT_TRUE(bridge_components().contains(parts.component));
            EXPECT_FALSE(served(parts)) << "served, but named as unserved";
        } else {
            EXPECT_TRUE(served(parts)) << "granted to pages, but not served and not named as unserved";
            ++served_count;
        }
    }
    // Pins the number of served granted keys. Adding or dropping a grant or a handler changes this
    // count even when the three classes still line up.
    EXPECT_EQ(served_count, 37u);
}

TEST(BridgeCommands, EveryServedCommandAndEveryUnservedNameIsGranted)
{
    // No handler that no page can reach, and no stale entry in the lists above.
    std::set<std::string> granted_components;
    // Only component names are collected, because unserved_components lists components rather than
    // whole keys.
    for (const auto& [key, grants] : grant_tables().command_grants)
        granted_components.insert(split(key).component);
    // Each handler's key is rebuilt as "plugin:" + component + "|" + command and must be found
    // among the grants.
    for (const auto& [component, commands] : bridge_components()) {
        for (const auto& [command, handler] : *commands)
            EXPECT_TRUE(grant_tables().command_grants.contains("plugin:" + component + "|" + command)) << component << "|" << command;
    }
    for (const auto& [component, why] : unserved_components)
        EXPECT_TRUE(granted_components.contains(component)) << component;
    for (const auto& [key, why] : unserved_commands)
        EXPECT_TRUE(grant_tables().command_grants.contains(key)) << key;
}

TEST(BridgeCommands, TheSplashPageGetsAnAnswerOrTheRightRefusalForEveryGrantedKey)
{
    for (const auto& [key, grants] : grant_tables().command_grants) {
        SCOPED_TRACE(key);
        Key parts = split(key);
        PageCall call { key, "main", "main", caller_from_origin("app://localhost") };
        Result<AllowedPageCall> verdict = check_page_call(grant_tables(), page_call_environment(), call);
        std::string expected = "allowed";
        if (unserved_components.contains(parts.component))
            expected = "plugin " + parts.component + " not found";
        else if (unserved_commands.contains(key))
            expected = "Command " + parts.command + " not found";
        // A verdict converts to true when the call is allowed, so a single comparison covers both
        // outcomes: "allowed", or the refusal's message.
        EXPECT_EQ(verdict ? "allowed" : verdict.error().message, expected);
    }
    // The grant check still comes first: a component the platform lacks is
    // refused by the table when no grant covers the call.
    PageCall remote { "plugin:event|emit", "main", "main", caller_from_origin("https://elsewhere.test") };
    Result<AllowedPageCall> verdict = check_page_call(grant_tables(), page_call_environment(), remote);
    ASSERT_FALSE(verdict);
    // The message names the whole key and the ACL, not "plugin event not found". This shows the
    // grant check refuses the call before any component lookup.
    EXPECT_EQ(verdict.error().message, "Command plugin:event|emit not allowed by ACL");
}

// Two monitors side by side, the primary on the right; "main" lies mostly on
// the left one, "buddy" on the right one, "lost" on neither.
std::unique_ptr<FakeApplication> make_app()
{
    // These values come back from the app commands: identifier, name, and version.
    AppContext context;
    context.settings.identity.bundle_id = "org.example.app";
    context.package.package_name = "Example";
    // Major, minor and patch, with both strings empty, come back from app|version as "2.5.1".
    context.package.package_version = { 2, 5, 1, "", "" };
    auto app = std::make_unique<FakeApplication>(std::move(context));
    // Fields in the order of the JSON below: position, size, scale factor, work-area position,
    // work-area size, name. The right monitor's empty name comes back as null.
    Monitor left { { 0, 0 }, { 1920, 1080 }, 1, { 0, 0 }, { 1920, 1040 }, "left" };
    Monitor right { { 1920, 0 }, { 2560, 1440 }, 2, { 1920, 32 }, { 2560, 1408 }, "" };
    app->set_monitors({ left, right });
    app->set_primary_monitor(right);
    // The cursor sits on the right monitor, and cursor_position answers it unchanged.
    app->set_cursor_position({ 2100, 700 });
    // "main" spans x from 1000 to 2360: 920 pixels lie on the left monitor and 440 on the right,
    // so current_monitor answers the left one. "buddy" at (4000, 1100) lies inside the right
    // monitor's 1920–4480 by 0–1440, and "lost" at (-5000, -5000) is on neither, so it gets null.
    WindowSettings main { .label = "main", .title = "Main window", .inner_size = { 1360, 880 }, .position = LogicalPosition { 1000, 100 } };
    WindowSettings buddy { .label = "buddy", .inner_size = { 300, 200 }, .position = LogicalPosition { 4000, 1100 }, .resizable = false,
        .decorations = false, .always_on_top = true, .focused = false };
    WindowSettings lost { .label = "lost", .title = "Lost", .position = LogicalPosition { -5000, -5000 }, .visible = false };
    // Creation order is main, buddy, lost, and get_all_windows answers in that order.
    for (WindowSettings* settings : { &main, &buddy, &lost })
        EXPECT_TRUE(app->create_window(std::move(*settings)));
    // Only "buddy" is dark; "main" answers "light" in the theme cases.
    app->fake_window("buddy")->set_theme(Theme::Dark);
    return app;
}

// Calls the handler straight from the bridge's tables, with no grant check. The caller is the
// window found by its label, and "2.50.6" is passed in as the toolkit version that toolkit_version
// echoes. json::parse and at() throw on malformed test input.
BridgeReply call(FakeApplication& app, const std::string& component, const std::string& command, const std::string& caller, const std::string& arguments)
{
    json parsed = json::parse(arguments);
    Window* window = app.window(caller);
    EXPECT_TRUE(window) << caller;
    return bridge_components().at(component)->at(command)(BridgeCall { app, *window, parsed, "2.50.6" });
}

// The left monitor has a name and a scale factor of 1.0, and its work area equals its full width.
const std::string left_monitor = R"({"name":"left","position":{"x":0,"y":0},"size":{"width":1920,"height":1080},
    "workArea":{"position":{"x":0,"y":0},"size":{"width":1920,"height":1040}},"scaleFactor":1.0})";
// The right monitor has no name and a scale factor of 2.0. Its work area starts 32 below its top
// edge.
const std::string right_monitor = R"({"name":null,"position":{"x":1920,"y":0},"size":{"width":2560,"height":1440},
    "workArea":{"position":{"x":1920,"y":32},"size":{"width":2560,"height":1408}},"scaleFactor":2.0})";

TEST(BridgeCommands, AnswersAsJson)
{
    struct Case {
        std::string component;
        std::string command;
        std::string caller;
        std::string arguments;
        std::string answer;
    };
    // A "label" argument selects another window; an absent or empty label selects the caller. The
    // inner_size case with "" answers main's 1360x880. In monitor_from_point, a monitor's right
    // and bottom edges belong outside it: x 1919 lies on the left monitor and 1920 on the right. A
    // y of 1080 at x 100 lies below the left monitor, so it gets null. Fractional coordinates are
    // accepted.
    const Case cases[] {
        { "app", "bundle_type", "main", "{}", "null" },
        { "app", "identifier", "main", "{}", R"("org.example.app")" },
        { "app", "name", "main", "{}", R"("Example")" },
        { "app", "supports_multiple_windows", "main", "{}", "true" },
        { "app", "toolkit_version", "main", "{}", R"("2.50.6")" },
        { "app", "version", "main", "{}", R"("2.5.1")" },
        { "window", "available_monitors", "main", "{}", "[" + left_monitor + "," + right_monitor + "]" },
        { "window", "primary_monitor", "main", "{}", right_monitor },
        { "window", "current_monitor", "main", "{}", left_monitor },
        { "window", "current_monitor", "main", R"({"label":"buddy"})", right_monitor },
        { "window", "current_monitor", "lost", "{}", "null" },
        { "window", "monitor_from_point", "main", R"({"x":1919,"y":1079})", left_monitor },
        { "window", "monitor_from_point", "main", R"({"x":1920,"y":0.5})", right_monitor },
        { "window", "monitor_from_point", "main", R"({"x":-1,"y":10})", "null" },
        { "window", "monitor_from_point", "main", R"({"x":100,"y":1080})", "null" },
        { "window", "cursor_position", "main", "{}", R"({"x":2100,"y":700})" },
        { "window", "get_all_windows", "buddy", "{}", R"(["main","buddy","lost"])" },
        { "window", "inner_position", "main", "{}", R"({"x":1000,"y":100})" },
        { "window", "outer_position", "main", R"({"label":"buddy"})", R"({"x":4000,"y":1100})" },
        { "window", "inner_size", "main", R"({"label":""})", R"({"width":1360,"height":880})" },
        { "window", "outer_size", "buddy", "{}", R"({"width":300,"height":200})" },
        { "window", "scale_factor", "main", "{}", "1.0" },
        { "window", "title", "main", "{}", R"("Main window")" },
        { "window", "title", "main", R"({"label":"buddy"})", R"("")" },
        { "window", "theme", "main", "{}", R"("light")" },
        { "window", "theme", "main", R"({"label":"buddy"})", R"("dark")" },
        { "window", "is_always_on_top", "main", "{}", "false" },
        { "window", "is_always_on_top", "buddy", "{}", "true" },
        { "window", "is_closable", "buddy", "{}", "true" },
        { "window", "is_decorated", "main", "{}", "true" },
        { "window", "is_decorated", "buddy", "{}", "false" },
        { "window", "is_enabled", "main", "{}", "true" },
        { "window", "is_focused", "main", "{}", "true" },
        { "window", "is_focused", "buddy", "{}", "false" },
        { "window", "is_fullscreen", "main", "{}", "false" },
        { "window", "is_maximizable", "main", "{}", "true" },
        { "window", "is_maximizable", "buddy", "{}", "false" },
        { "window", "is_maximized", "main", "{}", "false" },
        { "window", "is_minimizable", "buddy", "{}", "true" },
        { "window", "is_minimized", "main", "{}", "false" },
        { "window", "is_resizable", "main", "{}", "true" },
        { "window", "is_resizable", "main", R"({"label":"buddy"})", "false" },
        { "window", "is_visible", "main", "{}", "true" },
        { "window", "is_visible", "main", R"({"label":"lost"})", "false" },
        { "window", "show", "lost", "{}", "null" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component + "|" + c.command + " from " + c.caller + " with " + c.arguments);
        // Each case gets a fresh app, so an action such as "show" cannot change what a later case
        // reads.
        auto app = make_app();
        BridgeReply reply = call(*app, c.component, c.command, c.caller, c.arguments);
        EXPECT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(reply.content_type, "application/json");
        // With exceptions off, a body that is not JSON parses to a discarded value. The comparison
        // then fails and prints the body instead of throwing.
        json answer = json::parse(reply.body, nullptr, false);
        EXPECT_EQ(answer, json::parse(c.answer)) << reply.body;
    }
}

TEST(BridgeCommands, ActionsReachTheNamedWindowOnly)
{
    struct Case {
        std::string command;
        std::string caller;
        std::string arguments;
        std::vector<std::string> journal; // entries of the three windows
    };
    // A null label means the caller, the same as an absent label. Each journal entry reads
    // "<label>.<operation>", followed by the argument if there is one.
    const Case cases[] {
        { "show", "main", R"({"label":"lost"})", { "lost.show" } },
        { "set_focus", "buddy", R"({"label":null})", { "buddy.set_focus" } },
        { "unminimize", "main", "{}", { "main.unminimize" } },
        { "start_dragging", "buddy", R"({"label":"main"})", { "main.start_dragging" } },
        { "set_ignore_cursor_events", "buddy", R"({"label":"main","value":true})", { "main.set_ignore_cursor_events true" } },
        { "set_ignore_cursor_events", "main", R"({"value":false})", { "main.set_ignore_cursor_events false" } },
        // The title bar's double click: maximise, and restore when maximised;
        // a window that cannot be maximised stays as it is.
        { "internal_toggle_maximize", "main", "{}", { "main.is_maximizable", "main.is_maximized", "main.maximize" } },
        { "internal_toggle_maximize", "main", R"({"label":"buddy"})", { "buddy.is_maximizable" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " from " + c.caller + " with " + c.arguments);
        auto app = make_app();
        // The journal is cleared after make_app, so the window creation above leaves no entries.
        app->recorder().clear_journal();
        BridgeReply reply = call(*app, "window", c.command, c.caller, c.arguments);
        EXPECT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(reply.body, "null");
        std::vector<std::string> journal;
        for (const std::string& entry : app->journal()) {
            // Entries starting with "window " are dropped; only the per-window entries are
            // compared.
            if (!entry.starts_with("window "))
                journal.push_back(entry);
        }
        EXPECT_EQ(journal, c.journal);
    }

    // The first toggle maximises "main". After the journal is cleared, the second toggle finds it
    // maximised and restores it.
    auto app = make_app();
    ASSERT_EQ(call(*app, "window", "internal_toggle_maximize", "main", "{}").body, "null");
    app->recorder().clear_journal();
    ASSERT_EQ(call(*app, "window", "internal_toggle_maximize", "main", "{}").body, "null");
    EXPECT_EQ(app->recorder().journal_starting_with("main."), (std::vector<std::string> { "main.is_maximizable", "main.is_maximized", "main.unmaximize" }));
    EXPECT_EQ(call(*app, "window", "is_maximized", "main", "{}").body, "false");
}

TEST(BridgeCommands, BadArgumentsAndFailuresAreRefusedWithATextAndNothingHappens)
{
    struct Case {
        std::string command;
        std::string arguments;
        std::string failing; // an operation of the fake made to fail with the text
        uint16_t status;
        std::string text;
    };
    // A wrongly typed or missing argument gets 400 with a text naming the argument and the
    // command. An unknown label gets 500 "window not found"; labels match case-sensitively, so
    // "Main" fails. A failure injected into the fake comes back as 500 with the fake's own text.
    // The current_monitor case fails through main.outer_size, which shows that it reads the
    // caller's outer size to pick a monitor.
    const Case cases[] {
        { "show", R"({"label":7})", "", 400, "invalid args `label` for command `show`: expected a string" },
        { "is_visible", R"({"label":["main"]})", "", 400, "invalid args `label` for command `is_visible`: expected a string" },
        { "show", R"({"label":"nope"})", "", 500, "window not found" },
        { "title", R"({"label":"Main"})", "", 500, "window not found" },
        { "set_ignore_cursor_events", "{}", "", 400, "invalid args `value` for command `set_ignore_cursor_events`: expected a boolean" },
        { "set_ignore_cursor_events", R"({"value":"true"})", "", 400, "invalid args `value` for command `set_ignore_cursor_events`: expected a boolean" },
        { "monitor_from_point", R"({"x":1})", "", 400, "invalid args `y` for command `monitor_from_point`: expected a number" },
        { "monitor_from_point", R"({"x":"1","y":2})", "", 400, "invalid args `x` for command `monitor_from_point`: expected a number" },
        { "inner_size", "{}", "main.inner_size", 500, "window main has been destroyed" },
        { "current_monitor", "{}", "main.outer_size", 500, "window main has been destroyed" },
        { "primary_monitor", "{}", "primary_monitor", 500, "no display" },
        { "cursor_position", "{}", "cursor_position", 500, "no pointer" },
        { "show", "{}", "main.show", 500, "window main has been destroyed" },
        { "internal_toggle_maximize", "{}", "main.is_maximized", 500, "window main has been destroyed" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " with " + c.arguments);
        auto app = make_app();
        // An empty name injects no failure, so only the argument checks can refuse the call.
        if (!c.failing.empty())
            app->fail(c.failing, c.text);
        BridgeReply reply = call(*app, "window", c.command, "main", c.arguments);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.content_type, "text/plain; charset=utf-8");
        EXPECT_EQ(reply.body, c.text);
        // Nothing took effect: "main" was never maximised, it is still visible, and it still takes
        // cursor events.
        EXPECT_TRUE(app->recorder().journal_starting_with("main.maximize").empty());
        EXPECT_TRUE(app->fake_window("main")->visible());
        EXPECT_FALSE(app->fake_window("main")->ignores_cursor_events());
    }
}

} // namespace
