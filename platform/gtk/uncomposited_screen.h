// Windows whose background lets the desktop show through.
#pragma once

#include <gtk/gtk.h>

namespace platform::gtk {

// Main thread only. A see-through window needs a compositing manager to blend
// it with what lies beneath; without one, X paints its clear pixels black. So
// the window stays on the screen only while the screen is composited: until
// then its bounding shape is empty and its content (the window's child) is
// not mapped, and it comes into view when compositing starts (and goes again
// when it stops). The window itself stays shown and mapped all along, keeping
// its place, its stacking and its page.
void show_only_while_composited(GtkWindow*);

} // namespace platform::gtk
