// The permission catalogue: groups, entries by the naming rule, default
// sets in their own order, and what the sets expand to.
#include "vornik/context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// Builds the catalogue on the first call and keeps it in a function-local static. Every test then
// reads the same const instance through this reference.
const platform::PermissionCatalog& catalog()
{
    static const platform::PermissionCatalog built = vornik::build_permission_catalog();
    return built;
}

// Collects a group's entry ids in the order the catalogue iterates them, which is the order
// EntryOrder and OpenerDefaultUrls check.
std::vector<std::string> entry_ids(std::string_view group)
{
    std::vector<std::string> ids;
    for (const auto& [id, entry] : catalog().at(std::string(group)).permission_entries)
        ids.push_back(id);
    return ids;
}

// Gives the index of `id` in `ids`. A missing id is reported as a failure and yields ids.size(),
// one past every real index, so the comparison that uses it still runs.
size_t position(const std::vector<std::string>& ids, std::string_view id)
{
    auto it = std::find(ids.begin(), ids.end(), id);
    EXPECT_NE(it, ids.end()) << id;
    return static_cast<size_t>(it - ids.begin());
}

// Expands a permission and renders each allowed (group, command) pair as one identifier. For
// example, "core:window:allow-close" gives "plugin:window|close". The size check catches a pair
// listed twice, because the set would fold duplicates and come out smaller than `allowed`. Every
// expansion checked here must also deny nothing.
std::set<std::string> expanded_commands(std::string_view permission_id)
{
    auto expansion = platform::expand_permission(catalog(), permission_id);
    EXPECT_TRUE(expansion) << expansion.error().message;
    std::set<std::string> commands;
    for (const auto& [group, command] : expansion.value().allowed)
        commands.insert(platform::command_identifier(group, command));
    EXPECT_EQ(commands.size(), expansion.value().allowed.size()) << "each command once";
    EXPECT_TRUE(expansion.value().denied.empty());
    return commands;
}

// A key that is a prefix of another comes before it, so "core" precedes "core:app".
TEST(PermissionCatalog, ThirteenGroupsInByteOrder)
{
    std::vector<std::string> keys;
    for (const auto& [key, manifest] : catalog())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string> { "autostart", "core", "core:app", "core:event", "core:image", "core:menu", "core:path",
                        "core:resources", "core:tray", "core:webview", "core:window", "opener", "window-state" }));
}

// The entries column sums to the total: 6+0+36+8+10+44+18+2+32+36+158+7+6 = 363. "core" is the one
// group with no entries of its own but a non-empty default set.
TEST(PermissionCatalog, EntryCountsPerGroup)
{
    struct Count {
        const char* group;
        size_t entries;
        size_t default_members;
    };
    const Count counts[] {
        { "autostart", 6, 3 }, { "core", 0, 9 }, { "core:app", 36, 8 }, { "core:event", 8, 4 }, { "core:image", 10, 5 },
        { "core:menu", 44, 22 }, { "core:path", 18, 9 }, { "core:resources", 2, 1 }, { "core:tray", 32, 16 },
        { "core:webview", 36, 4 }, { "core:window", 158, 28 }, { "opener", 7, 3 }, { "window-state", 6, 3 },
    };
    size_t total = 0;
    for (const auto& count : counts) {
        SCOPED_TRACE(count.group);
        const auto& manifest = catalog().at(count.group);
        EXPECT_EQ(manifest.permission_entries.size(), count.entries);
        // ASSERT ends the test at the first group without a default set, before `default_set->` is
        // dereferenced.
        ASSERT_TRUE(manifest.default_set);
        EXPECT_EQ(manifest.default_set->member_ids.size(), count.default_members);
        total += manifest.permission_entries.size();
    }
    EXPECT_EQ(total, 363u);
}

// Apart from opener's "allow-default-urls", each entry allows or denies exactly one command. Its
// id is the prefix plus the command with '_' turned into '-', so command "set_icon" under allow
// must be "allow-set-icon".
TEST(PermissionCatalog, EntriesFollowTheNamingRule)
{
    for (const auto& [key, manifest] : catalog()) {
        EXPECT_TRUE(manifest.named_sets.empty()) << key;
        EXPECT_FALSE(manifest.scope_schema) << key;
        ASSERT_TRUE(manifest.default_set) << key;
        EXPECT_EQ(manifest.default_set->set_id, "default");
        EXPECT_EQ(manifest.default_set->summary, "") << "a set's summary is present and empty";
        for (const auto& [id, entry] : manifest.permission_entries) {
            SCOPED_TRACE(key + " " + id);
            EXPECT_EQ(entry.permission_id, id);
            EXPECT_FALSE(entry.summary) << "an entry has no summary at all";
            EXPECT_FALSE(entry.scope_deny);
            EXPECT_FALSE(entry.platform_list);
            EXPECT_EQ(entry.schema_version, 0u);
            if (id == "allow-default-urls")
                continue;
            EXPECT_FALSE(entry.scope_allow);
            bool allow = id.starts_with("allow-");
            // ASSERT inside these loops returns from the whole test, so the first entry that
            // breaks the prefix or single-command rule stops the checks of every later entry and
            // group.
            ASSERT_TRUE(allow || id.starts_with("deny-"));
            const auto& commands = allow ? entry.commands_allow : entry.commands_deny;
            ASSERT_EQ(commands.size(), 1u);
            // The list for the other direction must be empty, so no entry both allows and denies.
            EXPECT_TRUE((allow ? entry.commands_deny : entry.commands_allow).empty());
            std::string hyphenated = commands[0];
            std::replace(hyphenated.begin(), hyphenated.end(), '_', '-');
            EXPECT_EQ(id, (allow ? "allow-" : "deny-") + hyphenated);
        }
    }
}

// Each pair here is in ascending byte order of the ids. A shorter id comes before an id it
// prefixes ("allow-remove" before "allow-remove-at"), and '-' sorts before letters
// ("allow-set-min-size" before "allow-set-minimizable").
TEST(PermissionCatalog, EntryOrder)
{
    struct Before {
        const char* group;
        const char* first;
        const char* second;
    };
    const Before cases[] {
        { "core:menu", "allow-remove", "allow-remove-at" },
        { "core:menu", "allow-text", "deny-append" },
        { "core:path", "allow-resolve", "allow-resolve-directory" },
        { "core:path", "allow-resolve-directory", "allow-resolve-external-bin" },
        { "core:path", "allow-resolve-external-bin", "deny-basename" },
        { "core:tray", "allow-set-icon", "allow-set-icon-as-template" },
        { "core:tray", "allow-set-icon-as-template", "allow-set-icon-templated" },
        { "core:tray", "allow-set-icon-templated", "allow-set-icon-with-as-template" },
        { "core:window", "allow-set-focus", "allow-set-focusable" },
        { "core:window", "allow-set-min-size", "allow-set-minimizable" },
        { "core:window", "allow-set-max-size", "allow-set-maximizable" },
        { "core:window", "allow-is-maximizable", "allow-is-maximized" },
        { "core:window", "allow-set-size", "allow-set-size-constraints" },
        { "core:window", "allow-set-title", "allow-set-title-bar-style" },
        { "core:window", "allow-start-dragging", "allow-start-resize-dragging" },
        { "core:app", "allow-supports-multiple-windows", "allow-toolkit-version" },
        { "core:app", "allow-toolkit-version", "allow-version" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.group) + ": " + c.first + " before " + c.second);
        auto ids = entry_ids(c.group);
        EXPECT_LT(position(ids, c.first), position(ids, c.second));
    }
    // Every "allow-" entry before every "deny-" entry.
    for (const auto& [key, manifest] : catalog()) {
        auto ids = entry_ids(key);
        // `first_deny` is the first "deny-" id, or end() if there is none. all_of over an empty
        // range is true, so a group without deny entries passes.
        auto first_deny = std::find_if(ids.begin(), ids.end(), [](const std::string& id) { return id.starts_with("deny-"); });
        EXPECT_TRUE(std::all_of(first_deny, ids.end(), [](const std::string& id) { return id.starts_with("deny-"); })) << key;
    }
    // Entries start with allow-get-by-id, yet the tray default set below lists allow-new first, so
    // set order does not follow entry order.
    EXPECT_EQ(entry_ids("core:tray")[0], "allow-get-by-id");
    EXPECT_EQ(entry_ids("core:tray")[1], "allow-new");
}

// Default members stay in the order they were listed. "core" lists whole default sets as
// "group:default" ids rather than single entries. No member anywhere may contain "deny-".
TEST(PermissionCatalog, DefaultSetsKeepTheirOwnOrder)
{
    const auto& tray = catalog().at("core:tray").default_set->member_ids;
    EXPECT_EQ(tray[0], "allow-new");
    EXPECT_EQ(tray[1], "allow-get-by-id");
    const auto& window = catalog().at("core:window").default_set->member_ids;
    EXPECT_EQ(window.front(), "allow-get-all-windows");
    EXPECT_EQ(window.back(), "allow-internal-toggle-maximize");
    EXPECT_EQ(catalog().at("core").default_set->member_ids,
        (std::vector<std::string> { "core:path:default", "core:event:default", "core:window:default", "core:webview:default", "core:app:default",
            "core:image:default", "core:resources:default", "core:menu:default", "core:tray:default" }));
    // The scope-only "allow-default-urls" is a default member of opener, although it names no
    // command.
    EXPECT_EQ(catalog().at("opener").default_set->member_ids, (std::vector<std::string> { "allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls" }));
    for (const auto& [key, manifest] : catalog()) {
        for (const auto& member : manifest.default_set->member_ids)
            EXPECT_EQ(member.find("deny-"), std::string::npos) << key << " " << member;
    }
}

TEST(PermissionCatalog, OpenerDefaultUrls)
{
    auto ids = entry_ids("opener");
    EXPECT_EQ(ids, (std::vector<std::string> { "allow-default-urls", "allow-open-path", "allow-open-url", "allow-reveal-item-in-dir",
                       "deny-open-path", "deny-open-url", "deny-reveal-item-in-dir" }));
    const auto& entry = catalog().at("opener").permission_entries.at("allow-default-urls");
    EXPECT_TRUE(entry.commands_allow.empty());
    EXPECT_TRUE(entry.commands_deny.empty());
    // `scope_allow` holds one JSON object string per allowed URL pattern; this is the only entry
    // exempted from the naming rule.
    ASSERT_TRUE(entry.scope_allow);
    EXPECT_EQ(*entry.scope_allow, (std::vector<std::string> { R"({"url":"mailto:*"})", R"({"url":"tel:*"})", R"({"url":"http://*"})", R"({"url":"https://*"})" }));
    // Only two commands come out: allow-default-urls adds scope, not a command, and its absence
    // from the set shows it adds nothing there.
    EXPECT_EQ(expanded_commands("opener:default"), (std::set<std::string> { "plugin:opener|open_url", "plugin:opener|reveal_item_in_dir" }));
}

// "core" expands only through its default set. An id such as "core:allow-new" finds no entry here,
// even though three other groups have an allow-new.
TEST(PermissionCatalog, CoreHasADefaultSetButNoEntries)
{
    const auto& core = catalog().at("core");
    EXPECT_TRUE(core.permission_entries.empty());
    EXPECT_FALSE(core.permission_entries.contains("allow-new"));
}

// The same entry id is looked up only inside the group before it, and group "core:x" yields
// command prefix "plugin:x". An id that the named group lacks, or any id under the entry-less
// "core", fails to expand.
TEST(PermissionCatalog, EntriesAreLookedUpPerGroup)
{
    struct Lookup {
        const char* permission;
        const char* command;
    };
    const Lookup cases[] {
        { "core:image:allow-new", "plugin:image|new" },
        { "core:menu:allow-new", "plugin:menu|new" },
        { "core:tray:allow-new", "plugin:tray|new" },
        { "autostart:allow-is-enabled", "plugin:autostart|is_enabled" },
        { "core:menu:allow-is-enabled", "plugin:menu|is_enabled" },
        { "core:window:allow-is-enabled", "plugin:window|is_enabled" },
        { "core:resources:allow-close", "plugin:resources|close" },
        { "core:window:allow-close", "plugin:window|close" },
        { "core:window:allow-set-icon", "plugin:window|set_icon" },
        { "core:window:allow-internal-toggle-maximize", "plugin:window|internal_toggle_maximize" },
        { "core:window:allow-toggle-maximize", "plugin:window|toggle_maximize" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(expanded_commands(c.permission), (std::set<std::string> { c.command })) << c.permission;
    EXPECT_FALSE(platform::expand_permission(catalog(), "core:window:allow-default-urls"));
    EXPECT_FALSE(platform::expand_permission(catalog(), "core:allow-new"));
}

// Each default member allows one command, so counts match the member counts. core:default sums its
// nine groups, 28+8+4+5+22+9+1+16+4 = 97, which also shows no two groups yield the same command
// identifier.
TEST(PermissionCatalog, DefaultSetExpansions)
{
    struct Expansion {
        const char* permission;
        size_t commands;
    };
    const Expansion cases[] {
        { "core:default", 97 }, { "core:window:default", 28 }, { "core:app:default", 8 }, { "core:event:default", 4 },
        { "core:image:default", 5 }, { "core:menu:default", 22 }, { "core:path:default", 9 }, { "core:resources:default", 1 },
        { "core:tray:default", 16 }, { "core:webview:default", 4 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(expanded_commands(c.permission).size(), c.commands) << c.permission;

    // `merge` leaves an element that is already present in the source, so the total of 30
    // (9+1+16+4) holds only if the four groups' commands are distinct.
    std::set<std::string> four_groups;
    for (const char* group : { "core:path:default", "core:resources:default", "core:tray:default", "core:webview:default" })
        four_groups.merge(expanded_commands(group));
    EXPECT_EQ(four_groups.size(), 30u);
    EXPECT_TRUE(four_groups.contains("plugin:resources|close"));
    // "close" reaches core:default through resources but not through window, so identifiers stay
    // apart per group.
    EXPECT_FALSE(expanded_commands("core:default").contains("plugin:window|close"));

    EXPECT_EQ(expanded_commands("core:webview:default"),
        (std::set<std::string> { "plugin:webview|get_all_webviews", "plugin:webview|webview_position", "plugin:webview|webview_size", "plugin:webview|internal_toggle_devtools" }));
    EXPECT_EQ(expanded_commands("core:app:default"),
        (std::set<std::string> { "plugin:app|version", "plugin:app|name", "plugin:app|toolkit_version", "plugin:app|identifier", "plugin:app|bundle_type",
            "plugin:app|register_listener", "plugin:app|remove_listener", "plugin:app|supports_multiple_windows" }));
    // These window commands have entries but are outside the default set; the set's last member is
    // internal_toggle_maximize, not toggle_maximize.
    auto window = expanded_commands("core:window:default");
    for (const char* command : { "set_focus", "set_ignore_cursor_events", "show", "start_dragging", "unminimize", "toggle_maximize" })
        EXPECT_FALSE(window.contains(std::string("plugin:window|") + command)) << command;
}

} // namespace
