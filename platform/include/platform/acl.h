// Access control for page calls of native commands: the permission catalogue,
// the command grant table, and the records they are made of.
//
// The application builds these tables once, before it hands its context to
// the platform; afterwards nothing writes them, so every thread reads them
// without a lock. The check that reads them is in platform/page_call.h.
#pragma once

#include "platform/result.h"
#include "platform/url_pattern.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

// A glob pattern (fnmatch syntax) with its text. It matches a whole label,
// and case counts.
struct GlobPattern {
    std::string text;
    bool matches(std::string_view label) const;
};

struct LocalOrigin { };
struct RemoteOrigin {
    std::string pattern_text;
    std::shared_ptr<const UrlPattern> pattern; // shared, never copied
};
using GrantOrigin = std::variant<LocalOrigin, RemoteOrigin>;

struct CommandGrant {
    GrantOrigin origin;
    std::vector<GlobPattern> window_patterns;
    std::vector<GlobPattern> webview_patterns;
    std::optional<uint64_t> scope_ref;
};

struct CapabilityGrant {
    std::string capability_id;
    std::vector<std::string> window_labels;
    bool grants_local { false };
    std::vector<std::string> remote_url_patterns;
    std::vector<std::string> permission_ids;
};

struct PermissionEntry {
    std::string permission_id;
    std::optional<std::string> summary;
    std::vector<std::string> commands_allow;
    std::vector<std::string> commands_deny;
    std::optional<std::vector<std::string>> scope_allow; // JSON values, serialised
    std::optional<std::vector<std::string>> scope_deny;
    std::optional<std::vector<uint8_t>> platform_list;
    uint64_t schema_version { 0 }; // 0: none
};

struct PermissionSet {
    std::string set_id;
    std::string summary;
    std::vector<std::string> member_ids;
};

struct PermissionManifest {
    std::optional<PermissionSet> default_set;
    std::map<std::string, PermissionEntry> permission_entries;
    std::map<std::string, PermissionSet> named_sets;
    std::optional<std::string> scope_schema;
};

// Group key ("core:window", "opener") to the group's permissions. std::map
// orders keys bytewise, which puts a key before every longer key that
// begins with it ("core" before "core:app").
using PermissionCatalog = std::map<std::string, PermissionManifest>;

struct GrantScopes {
    // No grant of this program refers to a scope; kept for the shape.
    std::map<uint64_t, std::vector<std::string>> by_ref;
};

struct AccessControlTables {
    PermissionCatalog permission_catalog;
    std::map<std::string, std::vector<CommandGrant>> command_grants;
    std::map<std::string, std::vector<CommandGrant>> command_denials;
    GrantScopes grant_scopes;
    bool app_commands_gated { false };
};

// Building the tables ------------------------------------------------------

// The component that pages name for a group's commands: the module name of
// a "core:" group ("core:window" gives "window"), else the group key itself.
std::string command_component(std::string_view group_key);

// "plugin:" + component + "|" + command.
std::string command_identifier(std::string_view group_key, std::string_view command);

// The commands that a permission identifier stands for. The identifier is
// split at its last ":" into a group key and the name of an entry or a set
// of that group; a set stands for its members, each expanded in turn (a
// member without ":" names an entry of the set's own group). Commands come
// as (group key, command) in the order first reached, each once.
struct PermissionExpansion {
    std::vector<std::pair<std::string, std::string>> allowed;
    std::vector<std::pair<std::string, std::string>> denied;
};
Result<PermissionExpansion> expand_permission(const PermissionCatalog&, std::string_view permission_id);

// Compiles the URL pattern of a remote grant. A search or hash that the text
// leaves out or leaves empty becomes "*", and so does a path that is left
// out, empty or "/"; the rest follows the URL Pattern Standard.
Result<std::shared_ptr<const UrlPattern>> compile_remote_origin_pattern(std::string_view text);

// Expands a capability through the catalogue and appends its grants to the
// tables: for each command reached, one grant per origin (local first when
// the capability grants it, then one per remote pattern in list order), each
// with the capability's window labels as window patterns, every pattern
// compiled anew. Denied commands go to `command_denials` the same way.
Result<void> add_capability(AccessControlTables&, const CapabilityGrant&);

} // namespace platform
