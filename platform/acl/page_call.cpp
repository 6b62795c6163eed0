/*
 * Decides whether a page may invoke a command. The caller is classified as local or remote, and a
 * "plugin:component|command" identifier is split into its parts. The grants whose origin and
 * window or webview labels fit the call are then collected. A denial whose origin fits the caller
 * empties that list before any grant is read, so the call fails wherever a grant is required. The
 * call is also refused when it needs a grant and none remains, unless it is channel_fetch_command,
 * or when the component or command is not registered in the environment.
 */
#include "platform/page_call.h"

namespace platform {

namespace {

constexpr std::string_view plugin_prefix { "plugin:" };

// Local means the scheme and host both equal the configured local pair, or the scheme is any
// platform scheme whatever the host; a call without a caller URL is never local.
bool is_local(const PageCallEnvironment& environment, const std::optional<Url>& caller)
{
    if (!caller)
        return false;
    if (caller->scheme() == environment.local_scheme && caller->host() == environment.local_host)
        return true;
    return environment.platform_schemes.contains(caller->scheme());
}

// Local callers match only LocalOrigin, remote callers only RemoteOrigin; a caller-less call
// matches neither, and a remote origin without a compiled pattern matches nothing.
bool origin_matches(const GrantOrigin& origin, bool local, const std::optional<Url>& caller)
{
    if (std::holds_alternative<LocalOrigin>(origin))
        return local;
    if (local || !caller)
        return false;
    const auto& remote = std::get<RemoteOrigin>(origin);
    return remote.pattern && remote.pattern->test(*caller);
}

// Either list may match; a grant with both lists empty matches no call.
bool labels_match(const CommandGrant& grant, std::string_view window_label, std::string_view webview_label)
{
    for (const auto& pattern : grant.webview_patterns) {
        if (pattern.matches(webview_label))
            return true;
    }
    for (const auto& pattern : grant.window_patterns) {
        if (pattern.matches(window_label))
            return true;
    }
    return false;
}

std::vector<CommandGrant> matching_grants(const AccessControlTables& tables, const PageCall& call, bool local)
{
    // A denial whose origin matches the caller outweighs every grant; window
    // labels play no part in it.
    if (auto denials = tables.command_denials.find(std::string(call.identifier)); denials != tables.command_denials.end()) {
        for (const auto& denial : denials->second) {
            if (origin_matches(denial.origin, local, call.caller))
                return { };
        }
    }
    std::vector<CommandGrant> kept;
    auto grants = tables.command_grants.find(std::string(call.identifier));
    if (grants == tables.command_grants.end())
        return kept;
    for (const auto& grant : grants->second) {
        if (origin_matches(grant.origin, local, call.caller) && labels_match(grant, call.window_label, call.webview_label))
            kept.push_back(grant);
    }
    return kept;
}

} // namespace

std::optional<Url> caller_from_origin(std::string_view origin)
{
    return Url::parse(origin);
}

Result<AllowedPageCall> check_page_call(const AccessControlTables& tables, const PageCallEnvironment& environment, const PageCall& call)
{
    const std::string_view identifier = call.identifier;
    const bool local = is_local(environment, call.caller);
    const bool plugin = identifier.substr(0, plugin_prefix.size()) == plugin_prefix;

    AllowedPageCall allowed;
    if (plugin) {
        std::string_view rest = identifier.substr(plugin_prefix.size());
        size_t bar = rest.find('|');
        // Example: "plugin:fs|read_file" gives component "fs" and command "read_file"; "plugin:fs"
        // leaves the command empty, and anything after a second '|' is dropped.
        allowed.component = std::string(rest.substr(0, bar));
        if (bar != std::string_view::npos) {
            std::string_view after = rest.substr(bar + 1);
            allowed.command = std::string(after.substr(0, after.find('|')));
        }
    } else
        allowed.command = std::string(identifier);

    allowed.grants = matching_grants(tables, call, local);

    // Local non-plugin commands need no grant unless app commands are gated.
    const bool needs_grant = plugin || !local || tables.app_commands_gated;
    if (needs_grant && allowed.grants.empty() && identifier != channel_fetch_command)
        return make_error("Command " + std::string(identifier) + " not allowed by ACL");

    if (plugin) {
        auto component = environment.components.find(allowed.component);
        if (component == environment.components.end())
            return make_error("plugin " + allowed.component + " not found");
        if (!component->second.contains(allowed.command))
            return make_error("Command " + allowed.command + " not found");
        return allowed;
    }
    if (!environment.app_commands.contains(identifier))
        return make_error("Command " + std::string(identifier) + " not found");
    return allowed;
}

} // namespace platform
