// Bringing a window to the user on X11, past the window manager's
// focus-stealing prevention and across workspaces.
#pragma once

#include <gtk/gtk.h>

namespace platform::gtk {

// The time of the user's action that asks for the window: the event being
// handled (a click on the tray icon, a menu choice) or, when the request
// comes from no event of ours (a second launch handing over), the X server's
// time now. Never GDK_CURRENT_TIME, which window managers treat as the
// oldest time there is.
guint32 user_action_time(GtkWindow*);

// Moves a mapped or minimized window that sits on another workspace to the
// one the user is on. A window on every workspace, one that the window
// manager has not placed yet, and a screen without workspaces are left alone.
void bring_to_current_workspace(GtkWindow*);

// Raises and focuses the window on the user's workspace, with the time of the
// user's action.
void present_to_user(GtkWindow*);

} // namespace platform::gtk
