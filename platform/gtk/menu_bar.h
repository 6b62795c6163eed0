// The default application menu as a GtkMenuBar for one window.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace platform::gtk {

struct MenuBarActions {
    // The application menu's Quit: leave through the application's own exit
    // path (so the exit event runs and window geometry is saved).
    std::function<void()> quit;
};

// A new menu bar (a floating reference, to be packed into `window`) built from
// the default menu model for `application_name`:
// - About opens a GtkAboutDialog showing only the name and `version`;
// - Undo, Redo, Cut, Copy, Paste and Select All act on the web view that has
//   the focus in `window` (nothing when the focus is elsewhere);
// - Close Window asks `window` to close, through its usual close request;
//   Minimize iconifies it; Zoom toggles maximized; Toggle Full Screen toggles
//   full screen;
// - Hide hides every visible window that carries one of these menu bars;
// - Services and Hide Others have no counterpart here and are shown disabled.
GtkWidget* make_menu_bar(GtkWindow* window, const std::string& application_name, const std::string& version, MenuBarActions);

} // namespace platform::gtk
