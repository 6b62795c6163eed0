/*
 * Builds the tray menu and icon and reacts to what the user does with them. build_tray passes each
 * check item's starting mark in from the caller, then hands the icon two callbacks. Menu choices
 * go to on_tray_menu_event, which picks an action by entry id. Icon clicks go to
 * on_tray_icon_event. Both callbacks keep the application's address, so the application must
 * outlive the tray.
 */
#include "tray.h"

#include "buddy_url.h"
#include "constants.h"
#include "flags.h"
#include "window_handlers.h"

#include <memory>
#include <string>

namespace vornik {

namespace {

constexpr std::string_view TRAY_ID = "vornik";
constexpr std::string_view TRAY_TOOLTIP = "فورنيك";
constexpr std::string_view OPEN_LABEL = "افتح فورنيك";
constexpr std::string_view TUMO_LABEL = "تومو يطلعلي وقت التذكير";
constexpr std::string_view AUTO_LABEL = "يشتغل مع تشغيل الجهاز";
constexpr std::string_view QUIT_LABEL = "خروج من فورنيك";

} // namespace

platform::Result<void> build_tray(platform::Application& app, bool tumo_off, bool auto_on)
{
    auto open_item = app.create_menu_item("open", std::string(OPEN_LABEL), true, std::nullopt);
    if (!open_item)
        return open_item.error();
    // The companion entry is shown checked when the companion is not switched off, so its mark is
    // the inverse of tumo_off.
    auto tumo_item = app.create_check_menu_item("tumo", std::string(TUMO_LABEL), true, !tumo_off, std::nullopt);
    if (!tumo_item)
        return tumo_item.error();
    auto auto_item = app.create_check_menu_item("auto", std::string(AUTO_LABEL), true, auto_on, std::nullopt);
    if (!auto_item)
        return auto_item.error();
    auto quit_item = app.create_menu_item("quit", std::string(QUIT_LABEL), true, std::nullopt);
    if (!quit_item)
        return quit_item.error();
    auto separator = app.create_separator();
    if (!separator)
        return separator.error();

    auto menu = app.create_menu({ open_item.value(), tumo_item.value(), auto_item.value(), separator.value(), quit_item.value() });
    if (!menu)
        return menu.error();

    platform::TrayIconSettings tray;
    tray.id = TRAY_ID;
    tray.tooltip = TRAY_TOOLTIP;
    tray.icon = app.context().window_icon;
    tray.menu = menu.value();
    // A left click is kept for on_tray_icon_event, which opens the main window; the menu opens on
    // the other button.
    tray.show_menu_on_left_click = false;
    // The two check items are captured so that the handler can read their marks after each click.
    tray.on_menu_event = [app = &app, tumo = tumo_item.value(), autostart = auto_item.value()](const platform::MenuEvent& event) {
        on_tray_menu_event(*app, *tumo, *autostart, event);
    };
    tray.on_tray_icon_event = [app = &app](const platform::TrayIconEvent& event) {
        on_tray_icon_event(*app, event);
    };
    return app.create_tray_icon(std::move(tray));
}

void on_tray_menu_event(platform::Application& app, platform::CheckMenuItem& tumo_item, platform::CheckMenuItem& auto_item, const platform::MenuEvent& event)
{
    const auto& id = event.id;
    // Every known id ("open", "tumo", "auto", "quit") has four characters, so any other length is
    // dropped before the string comparisons.
    if (id.size() != 4)
        return;

    if (id == "open") {
        show_main_window(app);
        return;
    }
    if (id == "tumo") {
        // If the mark cannot be read, value_or(true) makes off false, so the companion counts as
        // on. The new state is stored, and an open companion window is reloaded with the page for
        // it.
        bool off = !tumo_item.is_checked().value_or(true);
        set_flag(app, TUMO_OFF_FLAG, off);
        if (auto* buddy = app.window(BUDDY_WINDOW_LABEL))
            (void)buddy->navigate(buddy_url(off));
        return;
    }
    if (id == "auto") {
        // An unreadable mark counts as unchecked and turns launch at login off. A failed enable or
        // disable is ignored.
        if (auto_item.is_checked().value_or(false))
            (void)app.autostart().enable();
        else
            (void)app.autostart().disable();
        return;
    }
    if (id == "quit")
        app.exit(0);
}

void on_tray_icon_event(platform::Application& app, const platform::TrayIconEvent& event)
{
    // Only the release of a left click counts, so one click shows the window once rather than on
    // both press and release.
    if (event.kind == platform::TrayIconEvent::Kind::Click
        && event.button == platform::MouseButton::Left
        && event.button_state == platform::MouseButtonState::Up)
        show_main_window(app);
}

} // namespace vornik
