#include "page_call_check.h"

#include "schemes.h"

namespace platform::gtk {

static PageCallEnvironment make_environment()
{
    PageCallEnvironment environment;
    environment.local_scheme = local_content_scheme;
    environment.local_host = "localhost";
    // The components the platform has, the facilities' among them. Those the
    // bridge runs nothing of are present and empty: their calls end at
    // "Command {} not found" once the grant check lets them through.
    for (const char* component : { "app", "autostart", "event", "image", "menu", "opener", "path", "resources", "tray", "webview", "window", "window-state" })
        environment.components[component];
    environment.components["app"] = { "identifier", "name", "toolkit_version", "version" };
    environment.components["window"] = {
        "get_all_windows", "inner_position", "inner_size", "is_decorated", "is_focused", "is_fullscreen", "is_maximized",
        "is_minimized", "is_resizable", "is_visible", "outer_position", "outer_size", "scale_factor", "set_focus",
        "set_ignore_cursor_events", "show", "start_dragging", "title", "unminimize",
    };
    return environment;
}

const PageCallEnvironment& page_call_environment()
{
    static const PageCallEnvironment environment = make_environment();
    return environment;
}

} // namespace platform::gtk
