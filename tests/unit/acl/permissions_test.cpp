// Expanding permissions and adding capabilities, on a small catalogue.
#include "platform/acl.h"

#include <gtest/gtest.h>

namespace {

// Builds one catalogue entry that lists the commands it allows and the commands it denies.
platform::PermissionEntry entry(std::string id, std::vector<std::string> allow, std::vector<std::string> deny = { })
{
    platform::PermissionEntry e;
    e.permission_id = std::move(id);
    e.commands_allow = std::move(allow);
    e.commands_deny = std::move(deny);
    return e;
}

// Keys components to their entries and sets. Window's default lists allow-show twice, and strict
// mixes a short identifier with a fully qualified one. Core's default points into two other
// components, and loop's default lists itself, which the failure test expects expansion to refuse.
platform::PermissionCatalog small_catalog()
{
    platform::PermissionCatalog catalog;
    auto& window = catalog["core:window"];
    window.permission_entries["allow-show"] = entry("allow-show", { "show" });
    window.permission_entries["allow-hide"] = entry("allow-hide", { "hide" });
    window.permission_entries["deny-close"] = entry("deny-close", { }, { "close" });
    window.default_set = platform::PermissionSet { "default", "", { "allow-show", "allow-hide", "allow-show" } };
    window.named_sets["strict"] = platform::PermissionSet { "strict", "", { "deny-close", "core:window:allow-show" } };
    auto& core = catalog["core"];
    core.default_set = platform::PermissionSet { "default", "", { "core:window:default", "loop:default" } };
    auto& opener = catalog["opener"];
    opener.permission_entries["allow-open-url"] = entry("allow-open-url", { "open_url" });
    opener.default_set = platform::PermissionSet { "default", "", { "allow-open-url" } };
    auto& loop = catalog["loop"];
    loop.default_set = platform::PermissionSet { "default", "", { "loop:default" } };
    return catalog;
}

TEST(Permissions, ComponentAndIdentifier)
{
    // Per the cases, "core:window" gives the component "window", names without a colon stay whole,
    // and an identifier takes the form plugin:<component>|<command>.
    EXPECT_EQ(platform::command_component("core:window"), "window");
    EXPECT_EQ(platform::command_component("opener"), "opener");
    EXPECT_EQ(platform::command_component("window-state"), "window-state");
    EXPECT_EQ(platform::command_identifier("core:app", "version"), "plugin:app|version");
    EXPECT_EQ(platform::command_identifier("opener", "open_url"), "plugin:opener|open_url");
}

TEST(Permissions, Expansion)
{
    auto catalog = small_catalog();
    auto set = platform::expand_permission(catalog, "core:window:default");
    ASSERT_TRUE(set);
    // The repeated allow-show yields show only once, in the set's order.
    EXPECT_EQ(set.value().allowed, (std::vector<std::pair<std::string, std::string>> { { "core:window", "show" }, { "core:window", "hide" } }));

    auto strict = platform::expand_permission(catalog, "core:window:strict");
    ASSERT_TRUE(strict);
    // deny-close lands in denied, while the qualified core:window:allow-show gives the single
    // allowed command.
    EXPECT_EQ(strict.value().denied, (std::vector<std::pair<std::string, std::string>> { { "core:window", "close" } }));
    EXPECT_EQ(strict.value().allowed.size(), 1u);

    auto url = platform::expand_permission(catalog, "opener:allow-open-url");
    ASSERT_TRUE(url);
    EXPECT_EQ(url.value().allowed, (std::vector<std::pair<std::string, std::string>> { { "opener", "open_url" } }));
}

TEST(Permissions, ExpansionFailures)
{
    auto catalog = small_catalog();
    // Refused in turn: no component part, an unknown entry, an unknown component, an entry of
    // another component, a set that lists itself, a set reaching that one, and an empty
    // identifier.
    for (const char* id : { "nothing", "core:nothing", "missing:default", "core:window:allow-open-url", "loop:default", "core:default", "" })
        EXPECT_FALSE(platform::expand_permission(catalog, id)) << id;
}

TEST(Permissions, AddCapability)
{
    platform::AccessControlTables tables;
    tables.permission_catalog = small_catalog();
    // Fields in order: identifier, window labels, a flag that the checks show adds a local-origin
    // grant, remote origin patterns, and permissions.
    platform::CapabilityGrant capability { "test", { "a", "b" }, true, { "https://one.test/*", "https://two.test" }, { "core:window:default", "core:window:strict" } };
    ASSERT_TRUE(platform::add_capability(tables, capability));
    // show and hide get grants; close, which strict denies, goes only to the denials.
    ASSERT_EQ(tables.command_grants.size(), 2u);
    const auto& show = tables.command_grants.at("plugin:window|show");
    // show comes from both permissions but yields one grant per origin: the local one first, then
    // each remote pattern in order.
    ASSERT_EQ(show.size(), 3u) << "one grant per origin, the command counted once";
    EXPECT_TRUE(std::holds_alternative<platform::LocalOrigin>(show[0].origin));
    EXPECT_EQ(std::get<platform::RemoteOrigin>(show[1].origin).pattern_text, "https://one.test/*");
    EXPECT_EQ(std::get<platform::RemoteOrigin>(show[2].origin).pattern_text, "https://two.test");
    EXPECT_EQ(show[0].window_patterns.size(), 2u);
    EXPECT_EQ(show[0].window_patterns[1].text, "b");
    ASSERT_EQ(tables.command_denials.size(), 1u);
    EXPECT_EQ(tables.command_denials.at("plugin:window|close").size(), 3u);
    const auto& hide = tables.command_grants.at("plugin:window|hide");
    // Each command's grant holds its own compiled pattern object rather than one shared across
    // commands.
    EXPECT_NE(std::get<platform::RemoteOrigin>(show[1].origin).pattern.get(), std::get<platform::RemoteOrigin>(hide[1].origin).pattern.get());
}

TEST(Permissions, AddCapabilityFailsOnABadPatternOrPermission)
{
    platform::AccessControlTables tables;
    tables.permission_catalog = small_catalog();
    // Fails on a named group, which the pattern compiler does not support, on a relative pattern,
    // and on an entry the component lacks.
    EXPECT_FALSE(platform::add_capability(tables, { "bad-pattern", { "a" }, false, { "https://one.test/:id((?<n>\\d+))" }, { "core:window:default" } }));
    EXPECT_FALSE(platform::add_capability(tables, { "relative", { "a" }, false, { "/path/*" }, { "core:window:default" } }));
    EXPECT_FALSE(platform::add_capability(tables, { "bad-permission", { "a" }, true, { }, { "core:window:allow-fly" } }));
}

} // namespace
