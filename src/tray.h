// The tray icon and its menu: open the app, switch the companion, switch
// launch at login, quit.
#pragma once

#include "platform/application.h"

namespace vornik {

// Builds the four entries, the menu and the icon, in that order. The first
// failure ends the construction and is returned.
platform::Result<void> build_tray(platform::Application&, bool tumo_off, bool auto_on);

// Acts on a chosen menu entry. The check items are read after the menu has
// flipped their mark, so they hold the user's new choice.
void on_tray_menu_event(platform::Application&, platform::CheckMenuItem& tumo_item, platform::CheckMenuItem& auto_item, const platform::MenuEvent&);

// A released left click on the icon shows the main window.
void on_tray_icon_event(platform::Application&, const platform::TrayIconEvent&);

} // namespace vornik
