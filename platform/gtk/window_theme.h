// Whether GTK draws a window light or dark.
#pragma once

#include "platform/window.h"

#include <gtk/gtk.h>

namespace platform::gtk {

// Main thread only.
Theme theme_of(GtkWidget*);

} // namespace platform::gtk
