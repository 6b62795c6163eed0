#include "users_own_place.h"

namespace platform::gtk {

// GTK has no getter for the hints it was given, and each call replaces them
// all: the window keeps the ones asked for so far.
constexpr char hints_key[] = "platform-users-own-hints";

void mark_as_users_own(GtkWindow* window, GdkWindowHints which)
{
    auto hints = static_cast<GdkWindowHints>(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(window), hints_key)));
    hints = static_cast<GdkWindowHints>(hints | (which & (GDK_HINT_USER_POS | GDK_HINT_USER_SIZE)));
    g_object_set_data(G_OBJECT(window), hints_key, GUINT_TO_POINTER(hints));
    // Neither hint takes a value from the geometry.
    GdkGeometry unused {};
    gtk_window_set_geometry_hints(window, nullptr, &unused, hints);
}

} // namespace platform::gtk
