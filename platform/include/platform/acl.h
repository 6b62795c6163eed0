// Access control for page calls of native commands: the permission catalogue,
// the command grant table, and the records they are made of.
#pragma once

#include "platform/url_pattern.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// A glob pattern (fnmatch syntax) with its text.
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

struct GrantScopes {
    // No grant of this program refers to a scope; kept for the shape.
    std::map<uint64_t, std::vector<std::string>> by_ref;
};

struct AccessControlTables {
    std::map<std::string, PermissionManifest> permission_catalog;
    std::map<std::string, std::vector<CommandGrant>> command_grants;
    std::map<std::string, std::vector<CommandGrant>> command_denials;
    GrantScopes grant_scopes;
    bool app_commands_gated { false };
};

} // namespace platform
