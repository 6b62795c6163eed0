#include "setup.h"

#include "buddy_url.h"
#include "constants.h"
#include "flags.h"
#include "navigation_rules.h"
#include "page_script.h"
#include "tray.h"
#include "window_handlers.h"

#include <cmath>

namespace vornik {

namespace {

constexpr platform::LogicalSize MAIN_WINDOW_SIZE { 1360, 880 };
constexpr platform::LogicalSize MAIN_WINDOW_MIN_SIZE { 900, 600 };
constexpr platform::LogicalSize BUDDY_WINDOW_SIZE { 280, 460 };
constexpr double BUDDY_MARGIN_RIGHT = 24;
constexpr double BUDDY_MARGIN_BOTTOM = 64;
constexpr platform::LogicalPosition BUDDY_FALLBACK_POSITION { 40, 40 };

platform::WindowSettings main_window_settings(platform::Application& app, bool start_hidden)
{
    platform::WindowSettings settings;
    settings.label = MAIN_WINDOW_LABEL;
    settings.content = platform::LocalPage { "index.html" };
    settings.title = "فورنيك";
    settings.inner_size = MAIN_WINDOW_SIZE;
    settings.min_inner_size = MAIN_WINDOW_MIN_SIZE;
    settings.centered = true;
    settings.visible = !start_hidden;
    settings.drag_drop_handler = false;
    settings.init_scripts = { platform::InitScript { page_script(), true } };
    settings.on_navigation = [app = &app](const platform::Url& url) {
        return main_navigation_policy(*app, url);
    };
    return settings;
}

platform::WindowSettings buddy_window_settings(platform::Application& app, platform::LogicalPosition position, platform::Url url)
{
    platform::WindowSettings settings;
    settings.label = BUDDY_WINDOW_LABEL;
    settings.content = std::move(url);
    settings.title = "Tumo";
    settings.inner_size = BUDDY_WINDOW_SIZE;
    settings.position = position;
    settings.resizable = false;
    settings.decorations = false;
    settings.shadow = false;
    settings.transparent = true;
    settings.always_on_top = true;
    settings.visible_on_all_workspaces = true;
    settings.focused = false;
    // Part of the build, so that window managers see it when they first take
    // the window: some keep a window in their task lists and window switchers
    // if it asks to leave them only after it has appeared.
    settings.ignore_cursor_events = true;
    settings.on_navigation = [app = &app](const platform::Url& url) {
        return buddy_navigation_policy(*app, url);
    };
    return settings;
}

} // namespace

platform::LogicalPosition companion_position(platform::Application& app)
{
    auto monitor = app.primary_monitor();
    if (!monitor || !monitor.value())
        return BUDDY_FALLBACK_POSITION;

    const auto& display = *monitor.value();
    double scale = display.scale_factor;
    // A display that reports no usable scale would put the window at an
    // infinite or undefined position.
    if (!(scale > 0) || !std::isfinite(scale))
        return BUDDY_FALLBACK_POSITION;

    // Window positions are global to the whole screen. The primary display
    // is not always at (0, 0) (X11 puts it anywhere in the screen), so its
    // origin counts, or the companion would land on another display.
    double x = display.position.x / scale + display.size.width / scale + (-BUDDY_WINDOW_SIZE.width) + (-BUDDY_MARGIN_RIGHT);
    double y = display.position.y / scale + display.size.height / scale + (-BUDDY_WINDOW_SIZE.height) + (-BUDDY_MARGIN_BOTTOM);
    return { x, y };
}

void place_companion_again(platform::Application& app)
{
    platform::Window* buddy = app.window(BUDDY_WINDOW_LABEL);
    if (!buddy)
        return;
    platform::LogicalPosition position = companion_position(app);
    double scale = buddy->scale_factor().value_or(1);
    (void)buddy->set_position({ static_cast<int32_t>(std::lround(position.x * scale)), static_cast<int32_t>(std::lround(position.y * scale)) });
}

platform::Result<void> setup_shell(platform::Application& app, bool start_hidden)
{
    auto main = app.create_window(main_window_settings(app, start_hidden));
    if (!main)
        return main.error();
    (void)main.value()->add_event_listener([window = main.value()](const platform::WindowEvent& event) {
        hide_on_close(*window, event);
    });

    bool tumo_off = flag_exists(app, TUMO_OFF_FLAG);
    auto position = companion_position(app);
    auto buddy = app.create_window(buddy_window_settings(app, position, buddy_url(tumo_off)));
    if (!buddy)
        return buddy.error();
    // A display that goes, comes or changes, or another primary one, would
    // leave the companion off screen or on a display that is no longer the
    // primary one: it goes where it would go at start.
    app.add_displays_listener([app = &app] { place_companion_again(*app); });

    if (!flag_exists(app, AUTOSTART_INIT_FLAG)) {
        (void)app.autostart().enable();
        set_flag(app, AUTOSTART_INIT_FLAG, true);
    }
    bool auto_on = app.autostart().is_enabled().value_or(false);

    return build_tray(app, tumo_off, auto_on);
}

} // namespace vornik
