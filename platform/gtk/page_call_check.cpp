#include "page_call_check.h"

#include "schemes.h"

#include <array>

namespace platform::gtk {

// The components this platform has, the facilities' among them.
static constexpr std::array<std::string_view, 12> s_components {
    "app", "autostart", "event", "image", "menu", "opener", "path", "resources", "tray", "webview", "window", "window-state",
};

static bool is_local_caller(const std::optional<Url>& caller)
{
    return caller && caller->scheme() == local_content_scheme && caller->host() == "localhost";
}

// Placeholder grant matching until the shared check lands: local callers
// pass, remote callers are refused.
static bool has_matching_grant(const AppContext&, std::string_view, std::string_view, const std::optional<Url>& caller)
{
    return is_local_caller(caller);
}

PageCallDecision check_page_call(const AppContext& context, std::string_view command, std::string_view window_label,
    const std::optional<Url>& caller_origin)
{
    PageCallDecision decision;
    constexpr std::string_view prefix = "plugin:";
    bool is_plugin = command.starts_with(prefix);
    bool needs_grant = is_plugin || !is_local_caller(caller_origin) || context.access_control.app_commands_gated;
    if (needs_grant && !has_matching_grant(context, command, window_label, caller_origin)) {
        decision.refusal = "Command " + std::string(command) + " not allowed by ACL";
        return decision;
    }
    if (!is_plugin) {
        decision.status = 404;
        decision.refusal = "Command " + std::string(command) + " not found";
        return decision;
    }
    std::string_view rest = command.substr(prefix.size());
    size_t bar = rest.find('|');
    std::string_view component = rest.substr(0, bar);
    std::string_view name;
    if (bar != std::string_view::npos) {
        name = rest.substr(bar + 1);
        name = name.substr(0, name.find('|'));
    }
    bool known = false;
    for (std::string_view candidate : s_components)
        known = known || candidate == component;
    if (!known) {
        decision.status = 404;
        decision.refusal = "plugin " + std::string(component) + " not found";
        return decision;
    }
    decision.allowed = true;
    decision.component = std::string(component);
    decision.command = std::string(name);
    return decision;
}

} // namespace platform::gtk
