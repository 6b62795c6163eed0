// Bringing a window to the user on X11, past the window manager's
// focus-stealing prevention and across workspaces.
#pragma once

#include <gtk/gtk.h>

namespace platform::gtk {

// Raises and focuses the window on the workspace the user is on, with the
// time of the user's action that asks for it, which it answers.
guint32 present_to_user(GtkWindow*);

// Gives a window about to be mapped the time of the user's action that shows
// it (_NET_WM_USER_TIME). Mapped without one, a window counts as opened
// without the user, and a window manager with focus-stealing prevention
// (mutter) then keeps it behind the window the user is in.
void stamp_user_action_time(GtkWindow*);

} // namespace platform::gtk
