#include "uncomposited_screen.h"

namespace platform::gtk {

// An empty bounding shape rather than an unmapped window: the window manager,
// GTK and the app still see a shown window on every workspace at its place,
// and nothing but the server's clipping changes when compositing comes and
// goes. X takes the input region within the bounding one, so the window
// takes no clicks while nobody sees it. Its content is left unmapped
// meanwhile (still sized and laid out), so that a web page in it runs as a
// hidden page does, drawing no animation frames that nobody could see.
static void follow_compositing(GtkWidget* window)
{
    if (gtk_widget_in_destruction(window))
        return;
    bool composited = gdk_screen_is_composited(gtk_widget_get_screen(window));
    if (GtkWidget* content = gtk_bin_get_child(GTK_BIN(window))) {
        if (!composited && gtk_widget_get_mapped(content))
            gtk_widget_unmap(content);
        else if (composited && gtk_widget_get_mapped(window) && gtk_widget_get_visible(content) && !gtk_widget_get_mapped(content))
            gtk_widget_map(content);
    }
    if (composited) {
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
    // A window maps its content with itself.
    g_signal_connect(widget, "map", G_CALLBACK(follow_compositing), nullptr);
    // Tied to the window's life: the screen outlives it.
    g_signal_connect_object(gtk_widget_get_screen(widget), "composited-changed", G_CALLBACK(follow_compositing), widget, G_CONNECT_SWAPPED);
}

} // namespace platform::gtk
