/*
 * Turns permission identifiers "group:name" into (group, command) pairs and files them into the
 * access-control tables. Expander walks the catalog recursively. A name is looked up first as a
 * single permission entry, then as the group's default set or a named set, whose members are
 * expanded in turn. Allowed and denied commands are gathered in first-seen order without repeats.
 * add_capability expands each permission of a capability, then for every reached command appends
 * one grant per origin, the local one and each compiled remote URL pattern. It files these in the
 * grant or denial table under "plugin:component|command", the identifier check_page_call looks up.
 */
#include "platform/acl.h"

#include <set>

namespace platform {

// Example: "core:window" gives "window"; keys without the "core:" prefix come back unchanged.
std::string command_component(std::string_view group_key)
{
    constexpr std::string_view core_prefix { "core:" };
    if (group_key.substr(0, core_prefix.size()) == core_prefix)
        return std::string(group_key.substr(core_prefix.size()));
    return std::string(group_key);
}

// Example: ("core:event", "listen") gives "plugin:event|listen".
std::string command_identifier(std::string_view group_key, std::string_view command)
{
    return "plugin:" + command_component(group_key) + "|" + std::string(command);
}

namespace {

class Expander {
public:
    explicit Expander(const PermissionCatalog& catalog)
        : m_catalog(catalog)
    {
    }

    // depth starts at 0 and rises by one per set level, so a cycle or a chain of more than 16
    // nested sets ends in an error instead of endless recursion.
    Result<void> expand(std::string_view group_key, std::string_view name, size_t depth)
    {
        // Sets may name sets; a cycle would never end.
        if (depth > 16)
            return make_error("permission sets nest too deeply at " + std::string(group_key) + ":" + std::string(name));
        auto group = m_catalog.find(std::string(group_key));
        if (group == m_catalog.end())
            return make_error("unknown permission group: " + std::string(group_key));
        const PermissionManifest& manifest = group->second;
        // Entries are checked before sets, so an entry shadows a set with the same name in its
        // group.
        if (auto entry = manifest.permission_entries.find(std::string(name)); entry != manifest.permission_entries.end()) {
            for (const auto& command : entry->second.commands_allow)
                add(m_result.allowed, m_allowed, group->first, command);
            for (const auto& command : entry->second.commands_deny)
                add(m_result.denied, m_denied, group->first, command);
            return { };
        }
        const PermissionSet* set = nullptr;
        // The default set is found by its set_id, not by a fixed name.
        if (manifest.default_set && manifest.default_set->set_id == name)
            set = &*manifest.default_set;
        else if (auto named = manifest.named_sets.find(std::string(name)); named != manifest.named_sets.end())
            set = &named->second;
        if (!set)
            return make_error("unknown permission: " + std::string(group_key) + ":" + std::string(name));
        for (const auto& member : set->member_ids) {
            // A member without ':' stays in the current group; rfind lets group keys contain
            // colons, e.g. "core:window:allow-close" gives group "core:window" and name
            // "allow-close".
            size_t colon = member.rfind(':');
            Result<void> expanded = colon == std::string::npos
                ? expand(group->first, member, depth + 1)
                : expand(std::string_view(member).substr(0, colon), std::string_view(member).substr(colon + 1), depth + 1);
            if (!expanded)
                return expanded;
        }
        return { };
    }

    // Moves the collected lists out, leaving m_result in a moved-from state.
    PermissionExpansion take() { return std::move(m_result); }

private:
    // The set rejects repeats while the vector keeps first-seen order.
    static void add(std::vector<std::pair<std::string, std::string>>& list, std::set<std::pair<std::string, std::string>>& seen, const std::string& group, const std::string& command)
    {
        if (seen.emplace(group, command).second)
            list.emplace_back(group, command);
    }

    const PermissionCatalog& m_catalog;
    PermissionExpansion m_result;
    std::set<std::pair<std::string, std::string>> m_allowed;
    std::set<std::pair<std::string, std::string>> m_denied;
};

} // namespace

Result<PermissionExpansion> expand_permission(const PermissionCatalog& catalog, std::string_view permission_id)
{
    // rfind splits at the last colon, as in expansion, so "core:window:allow-close" gives group
    // "core:window".
    size_t colon = permission_id.rfind(':');
    if (colon == std::string_view::npos)
        return make_error("permission identifier without a group: " + std::string(permission_id));
    Expander expander(catalog);
    if (auto expanded = expander.expand(permission_id.substr(0, colon), permission_id.substr(colon + 1), 0); !expanded)
        return expanded.error();
    return expander.take();
}

Result<std::shared_ptr<const UrlPattern>> compile_remote_origin_pattern(std::string_view text)
{
    auto init = parse_url_pattern_constructor_string(text);
    if (!init)
        return init.error();
    UrlPatternInit& components = init.value();
    if (!components.protocol)
        return make_error("a remote origin pattern needs a protocol: " + std::string(text));
    // emplace() builds a fresh string rather than overwriting the old one in
    // place; GCC 12 misreads the in-place copy as overlapping (-Wrestrict) once
    // it is inlined here in optimised builds.
    if (!components.search || components.search->empty())
        components.search.emplace("*");
    if (!components.hash || components.hash->empty())
        components.hash.emplace("*");
    if (!components.pathname || components.pathname->empty() || *components.pathname == "/")
        components.pathname.emplace("*");
    auto pattern = StandardUrlPattern::compile(components);
    if (!pattern)
        return make_error("URL pattern " + std::string(text) + " does not compile: " + pattern.error().message);
    return std::shared_ptr<const UrlPattern>(pattern.value());
}

// Builds one grant per origin, the local one first, each with the capability's window label globs
// and no webview patterns: local plus two remote patterns gives three grants. One pattern that
// fails to compile fails the whole capability.
static Result<std::vector<CommandGrant>> grants_for(const CapabilityGrant& capability)
{
    auto window_patterns = [&] {
        std::vector<GlobPattern> patterns;
        for (const auto& label : capability.window_labels)
            patterns.push_back(GlobPattern { label });
        return patterns;
    };
    std::vector<CommandGrant> grants;
    if (capability.grants_local)
        grants.push_back(CommandGrant { LocalOrigin { }, window_patterns(), { }, std::nullopt });
    for (const auto& text : capability.remote_url_patterns) {
        auto pattern = compile_remote_origin_pattern(text);
        if (!pattern)
            return pattern.error();
        grants.push_back(CommandGrant { RemoteOrigin { text, std::move(pattern.value()) }, window_patterns(), { }, std::nullopt });
    }
    return grants;
}

Result<void> add_capability(AccessControlTables& tables, const CapabilityGrant& capability)
{
    PermissionExpansion reached;
    std::set<std::pair<std::string, std::string>> seen_allowed;
    std::set<std::pair<std::string, std::string>> seen_denied;
    // Sets shared across all permission ids drop a command reached by more than one permission.
    for (const auto& id : capability.permission_ids) {
        auto expansion = expand_permission(tables.permission_catalog, id);
        if (!expansion)
            return make_error("capability " + capability.capability_id + ": " + expansion.error().message);
        for (auto& command : expansion.value().allowed) {
            if (seen_allowed.insert(command).second)
                reached.allowed.push_back(command);
        }
        for (auto& command : expansion.value().denied) {
            if (seen_denied.insert(command).second)
                reached.denied.push_back(command);
        }
    }
    // Each command receives its own copies of the grants; table[] creates the identifier's list on
    // first use.
    auto append = [&](std::map<std::string, std::vector<CommandGrant>>& table, const std::vector<std::pair<std::string, std::string>>& commands) -> Result<void> {
        for (const auto& [group, command] : commands) {
            // Every pattern is compiled anew for each grant.
            auto grants = grants_for(capability);
            if (!grants)
                return make_error("capability " + capability.capability_id + ": " + grants.error().message);
            auto& list = table[command_identifier(group, command)];
            for (auto& grant : grants.value())
                list.push_back(std::move(grant));
        }
        return { };
    };
    // Allowed commands are filed first; an error there returns before any denial is added.
    if (auto appended = append(tables.command_grants, reached.allowed); !appended)
        return appended;
    return append(tables.command_denials, reached.denied);
}

} // namespace platform
