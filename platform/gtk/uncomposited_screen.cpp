#include "uncomposited_screen.h"

namespace platform::gtk {

// An empty bounding shape rather than an unmapped window: the window manager,
// GTK and the app still see a shown window on every workspace at its place,
// and nothing but the server's clipping changes when compositing comes and
// goes. X takes the input region within the bounding one, so the window
// takes no clicks while nobody sees it.
static void follow_compositing(GtkWidget* window)
{
    if (gtk_widget_in_destruction(window))
        return;
    if (gdk_screen_is_composited(gtk_widget_get_screen(window))) {
        gtk_widget_shape_combine_region(window, nullptr);
        return;
    }
    cairo_region_t* nothing = cairo_region_create();
    gtk_widget_shape_combine_region(window, nothing);
    cairo_region_destroy(nothing);
}

void show_only_while_composited(GtkWindow* window)
{
    GtkWidget* widget = GTK_WIDGET(window);
    follow_compositing(widget);
    // Tied to the window's life: the screen outlives it.
    g_signal_connect_object(gtk_widget_get_screen(widget), "composited-changed", G_CALLBACK(follow_compositing), widget, G_CONNECT_SWAPPED);
}

} // namespace platform::gtk
