// The permission catalogue: for each component that offers commands to
// pages, an allow and a deny permission per command and a default set. The
// command lists are the data; the entries follow from them by one rule.
#include "vornik/context.h"

#include <nlohmann/json.hpp>

#include <array>
#include <span>
#include <string>

namespace vornik {

namespace {

using Names = std::span<const std::string_view>;

// A permission that allows no command and carries scope values instead:
// link patterns for the opener, as JSON objects {"url": pattern}.
struct UrlScopeEntry {
    std::string_view permission_id;
    Names urls;
};

struct PermissionGroup {
    std::string_view key;
    Names commands;
    Names default_members; // in the set's own order, which is not entry order
    std::span<const UrlScopeEntry> url_scope_entries;
};

constexpr std::string_view autostart_commands[] { "disable", "enable", "is_enabled" };
constexpr std::string_view autostart_defaults[] { "allow-enable", "allow-disable", "allow-is-enabled" };

constexpr std::string_view core_defaults[] { "core:path:default", "core:event:default", "core:window:default", "core:webview:default",
    "core:app:default", "core:image:default", "core:resources:default", "core:menu:default", "core:tray:default" };

// "toolkit_version" is the query for the version of the platform in use.
constexpr std::string_view app_commands[] { "app_hide", "app_show", "bundle_type", "default_window_icon", "exit",
    "fetch_data_store_identifiers", "fetch_profile_identifiers", "identifier", "name", "register_listener", "remove_data_store",
    "remove_listener", "remove_profile", "set_app_theme", "set_dock_visibility", "supports_multiple_windows", "toolkit_version", "version" };
constexpr std::string_view app_defaults[] { "allow-version", "allow-name", "allow-toolkit-version", "allow-identifier", "allow-bundle-type",
    "allow-register-listener", "allow-remove-listener", "allow-supports-multiple-windows" };

constexpr std::string_view event_commands[] { "emit", "emit_to", "listen", "unlisten" };
constexpr std::string_view event_defaults[] { "allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to" };

constexpr std::string_view image_commands[] { "from_bytes", "from_path", "new", "rgba", "size" };
constexpr std::string_view image_defaults[] { "allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size" };

constexpr std::string_view menu_commands[] { "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
    "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_window_menu",
    "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text", "text" };
constexpr std::string_view menu_defaults[] { "allow-new", "allow-append", "allow-prepend", "allow-insert", "allow-remove",
    "allow-remove-at", "allow-items", "allow-get", "allow-popup", "allow-create-default", "allow-set-as-app-menu",
    "allow-set-as-window-menu", "allow-text", "allow-set-text", "allow-is-enabled", "allow-set-enabled", "allow-set-accelerator",
    "allow-set-as-windows-menu-for-nsapp", "allow-set-as-help-menu-for-nsapp", "allow-is-checked", "allow-set-checked", "allow-set-icon" };

constexpr std::string_view path_commands[] { "basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
    "resolve_directory", "resolve_external_bin" };
constexpr std::string_view path_defaults[] { "allow-resolve-directory", "allow-resolve-external-bin", "allow-resolve", "allow-normalize",
    "allow-join", "allow-dirname", "allow-extname", "allow-basename", "allow-is-absolute" };

constexpr std::string_view resources_commands[] { "close" };
constexpr std::string_view resources_defaults[] { "allow-close" };

constexpr std::string_view tray_commands[] { "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_templated",
    "set_icon_with_as_template", "set_menu", "set_native_icon", "set_show_menu_on_left_click", "set_show_menu_on_right_click",
    "set_temp_dir_path", "set_title", "set_tooltip", "set_visible", "show_menu" };
constexpr std::string_view tray_defaults[] { "allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu",
    "allow-set-tooltip", "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path", "allow-set-icon-templated",
    "allow-set-native-icon", "allow-set-show-menu-on-left-click", "allow-set-show-menu-on-right-click", "allow-show-menu",
    "allow-set-icon-as-template", "allow-set-icon-with-as-template" };

constexpr std::string_view webview_commands[] { "clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
    "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize", "set_webview_background_color", "set_webview_focus",
    "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_position", "webview_show",
    "webview_size" };
constexpr std::string_view webview_defaults[] { "allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
    "allow-internal-toggle-devtools" };

constexpr std::string_view window_commands[] { "activity_name", "available_monitors", "center", "close", "create", "current_monitor",
    "cursor_position", "destroy", "get_all_windows", "hide", "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top",
    "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable",
    "is_minimized", "is_resizable", "is_visible", "maximize", "minimize", "monitor_from_point", "outer_position", "outer_size",
    "primary_monitor", "request_user_attention", "scale_factor", "scene_identifier", "set_always_on_bottom", "set_always_on_top",
    "set_background_color", "set_badge_count", "set_badge_label", "set_closable", "set_content_protected", "set_cursor_grab",
    "set_cursor_icon", "set_cursor_position", "set_cursor_visible", "set_decorations", "set_effects", "set_enabled", "set_focus",
    "set_focusable", "set_fullscreen", "set_fullscreen_on_monitor", "set_icon", "set_ignore_cursor_events", "set_max_size",
    "set_maximizable", "set_min_size", "set_minimizable", "set_overlay_icon", "set_position", "set_progress_bar", "set_resizable",
    "set_shadow", "set_simple_fullscreen", "set_size", "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title",
    "set_title_bar_style", "set_visible_on_all_workspaces", "show", "start_dragging", "start_resize_dragging", "theme", "title",
    "toggle_maximize", "unmaximize", "unminimize" };
constexpr std::string_view window_defaults[] { "allow-get-all-windows", "allow-scale-factor", "allow-inner-position",
    "allow-outer-position", "allow-inner-size", "allow-outer-size", "allow-is-fullscreen", "allow-is-minimized", "allow-is-maximized",
    "allow-is-focused", "allow-is-decorated", "allow-is-resizable", "allow-is-maximizable", "allow-is-minimizable", "allow-is-closable",
    "allow-is-visible", "allow-is-enabled", "allow-title", "allow-current-monitor", "allow-primary-monitor", "allow-monitor-from-point",
    "allow-available-monitors", "allow-cursor-position", "allow-theme", "allow-is-always-on-top", "allow-activity-name",
    "allow-scene-identifier", "allow-internal-toggle-maximize" };

constexpr std::string_view opener_commands[] { "open_path", "open_url", "reveal_item_in_dir" };
constexpr std::string_view opener_defaults[] { "allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls" };
constexpr std::string_view opener_default_urls[] { "mailto:*", "tel:*", "http://*", "https://*" };
constexpr UrlScopeEntry opener_scope_entries[] { { "allow-default-urls", opener_default_urls } };

constexpr std::string_view window_state_commands[] { "filename", "restore_state", "save_window_state" };
constexpr std::string_view window_state_defaults[] { "allow-filename", "allow-restore-state", "allow-save-window-state" };

constexpr PermissionGroup permission_groups[] {
    { "autostart", autostart_commands, autostart_defaults, { } },
    { "core", { }, core_defaults, { } },
    { "core:app", app_commands, app_defaults, { } },
    { "core:event", event_commands, event_defaults, { } },
    { "core:image", image_commands, image_defaults, { } },
    { "core:menu", menu_commands, menu_defaults, { } },
    { "core:path", path_commands, path_defaults, { } },
    { "core:resources", resources_commands, resources_defaults, { } },
    { "core:tray", tray_commands, tray_defaults, { } },
    { "core:webview", webview_commands, webview_defaults, { } },
    { "core:window", window_commands, window_defaults, { } },
    { "opener", opener_commands, opener_defaults, opener_scope_entries },
    { "window-state", window_state_commands, window_state_defaults, { } },
};

// Command "remove_at" gives "remove-at" for its permission names.
std::string hyphenated(std::string_view command)
{
    std::string name(command);
    for (char& c : name) {
        if (c == '_')
            c = '-';
    }
    return name;
}

platform::PermissionEntry command_entry(std::string permission_id, std::string_view command, bool allow)
{
    platform::PermissionEntry entry;
    entry.permission_id = std::move(permission_id);
    (allow ? entry.commands_allow : entry.commands_deny).emplace_back(command);
    return entry;
}

platform::PermissionManifest build_group(const PermissionGroup& group)
{
    platform::PermissionManifest manifest;
    for (std::string_view command : group.commands) {
        std::string name = hyphenated(command);
        manifest.permission_entries.insert_or_assign("allow-" + name, command_entry("allow-" + name, command, true));
        manifest.permission_entries.insert_or_assign("deny-" + name, command_entry("deny-" + name, command, false));
    }
    for (const UrlScopeEntry& scoped : group.url_scope_entries) {
        platform::PermissionEntry entry;
        entry.permission_id = std::string(scoped.permission_id);
        std::vector<std::string> scope;
        for (std::string_view url : scoped.urls)
            scope.push_back(nlohmann::ordered_json { { "url", url } }.dump());
        entry.scope_allow = std::move(scope);
        manifest.permission_entries.insert_or_assign(entry.permission_id, std::move(entry));
    }
    platform::PermissionSet default_set;
    default_set.set_id = "default";
    for (std::string_view member : group.default_members)
        default_set.member_ids.emplace_back(member);
    manifest.default_set = std::move(default_set);
    return manifest;
}

} // namespace

platform::PermissionCatalog build_permission_catalog()
{
    platform::PermissionCatalog catalog;
    for (const PermissionGroup& group : permission_groups)
        catalog.insert_or_assign(std::string(group.key), build_group(group));
    return catalog;
}

} // namespace vornik
