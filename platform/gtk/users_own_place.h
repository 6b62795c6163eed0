// Telling window managers that a window's place or size is the user's own.
#pragma once

#include <gtk/gtk.h>

namespace platform::gtk {

// Main thread only. Marks the window's position (USPosition), its size
// (USSize) or both as the user's own: window managers that place windows
// themselves keep such a place, where they override one that the program
// only chose. They read it when they take the window on its map, so it is
// set before then.
void mark_as_users_own(GtkWindow*, GdkWindowHints which);

} // namespace platform::gtk
