// Tray icon and its menus on GTK 3 (GtkStatusIcon, an XEmbed tray icon).
//
// The Application's create_menu_item / create_check_menu_item /
// create_separator / create_menu / create_tray_icon forward to these. Call
// them on the main (GTK) thread, after gtk_init.
#pragma once

#include "platform/application.h"
#include "platform/result.h"

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::gtk {

// Labels are shown verbatim: no mnemonic parsing. An accelerator, when given,
// must parse with gtk_accelerator_parse ("<Control>q"); it is only displayed.
Result<std::shared_ptr<MenuItem>> make_menu_item(std::string id, std::string label, bool enabled, std::optional<std::string> accelerator);

// is_checked / set_checked run on the thread that made the item; from any
// other thread they are carried out there (which must be running its loop).
Result<std::shared_ptr<CheckMenuItem>> make_check_menu_item(std::string id, std::string label, bool enabled, bool checked, std::optional<std::string> accelerator);

Result<std::shared_ptr<MenuItem>> make_separator();

// Items made by the functions above, in display order. An item belongs to
// one menu only.
Result<std::shared_ptr<Menu>> make_menu(std::vector<std::shared_ptr<MenuItem>> items);

// The widget behind an item or a menu made here; nullptr for any other.
GtkWidget* widget_of(const MenuItem&);
GtkWidget* widget_of(const Menu&);

// Puts an icon into the tray for the rest of the run.
//
// Mouse on the icon: a press or release of the left, right or middle button
// sends a Click event with the button and its state (double and triple clicks
// send nothing more). A right press opens the menu; a left press opens it when
// show_menu_on_left_click is true, or when the Control key is held. The menu
// opens only when it has an entry. When a press opens the menu, the menu takes
// the matching release, so no Up event follows it.
// GtkStatusIcon reports no pointer enter, move or leave: no such events.
//
// Menu events carry the item's id; a check item has flipped its mark by the
// time its event arrives.
Result<void> make_tray_icon(TrayIconSettings);

} // namespace platform::gtk
