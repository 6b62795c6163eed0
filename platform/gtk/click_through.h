// Windows that the pointer passes through, on X11: where window managers
// frame their clients and count every window as a focus target and a
// task-list entry.
#pragma once

#include <gtk/gtk.h>

namespace platform::gtk {

// Main thread only, on a realised toplevel. On: every pointer event over the
// window reaches what lies beneath it, also where the window manager has put
// a frame around it; and a window that takes no clicks takes no keyboard
// focus either, nor stands in task lists, pagers and window switchers. Off:
// it takes clicks, focus and its entries again.
void set_click_through(GtkWindow*, bool on);

// Whether click-through is on for the window.
bool is_click_through(GtkWindow*);

} // namespace platform::gtk
