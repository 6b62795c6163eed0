// Bringing a window to the user on X11, past the window manager's
// focus-stealing prevention and across workspaces.
#pragma once

#include <gtk/gtk.h>

namespace platform::gtk {

// Raises and focuses the window on the workspace the user is on, with the
// time of the user's action that asks for it.
void present_to_user(GtkWindow*);

} // namespace platform::gtk
