#include "window_activation.h"

#include "x11_property.h"

#include <gdk/gdkx.h>
#include <optional>

namespace platform::gtk {

// Window managers mark "on every workspace" with this desktop number.
constexpr unsigned long all_workspaces = 0xFFFFFFFF;

static GdkWindow* x11_window_of(GtkWindow* window)
{
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    return gdk_window && GDK_IS_X11_WINDOW(gdk_window) ? gdk_window : nullptr;
}

// The time of the user's action that asks for the window: the event being
// handled (a click on the tray icon, a menu choice) or, when the request comes
// from no event of ours, the server's time now. Never GDK_CURRENT_TIME, for
// which GTK sends the time of the last event this app saw.
static guint32 user_action_time(GtkWindow* window)
{
    if (guint32 time = gtk_get_current_event_time())
        return time;
    // A hand-over from a second launch. Its startup-notification time would
    // be the one to use, but the hand-over message carries none; the
    // server's time now is when the user's launch reached us. The time of
    // the last event this app saw is older than whatever the user did since,
    // and a window manager rightly refuses an activation that old.
    if (GdkWindow* gdk_window = x11_window_of(window))
        return gdk_x11_get_server_time(gdk_window);
    return GDK_CURRENT_TIME;
}

// Moves a window that sits on another workspace to the one the user is on. A
// window on every workspace, one that the window manager has not placed yet
// (just mapped, or withdrawn) and a screen without workspaces are left alone.
static void bring_to_current_workspace(GtkWindow* window)
{
    GdkWindow* gdk_window = x11_window_of(window);
    if (!gdk_window)
        return;
    GdkScreen* screen = gdk_window_get_screen(gdk_window);
    if (!gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_DESKTOP"))
        || !gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_CURRENT_DESKTOP")))
        return;
    GdkDisplay* display = gdk_window_get_display(gdk_window);
    auto current = cardinal_property(display, GDK_WINDOW_XID(gdk_screen_get_root_window(screen)), "_NET_CURRENT_DESKTOP", 1);
    auto desktop = cardinal_property(display, GDK_WINDOW_XID(gdk_window), "_NET_WM_DESKTOP", 1);
    if (!current || !desktop || desktop->front() == all_workspaces || desktop->front() == current->front())
        return;
    // Activating a window on another workspace either takes the user away
    // from where they are or, with focus-stealing prevention, only marks the
    // window as wanting attention there, unseen. The user asked for the
    // window here. The window manager handles this request before the
    // activation that follows it.
    gdk_x11_window_move_to_desktop(gdk_window, static_cast<guint32>(current->front()));
}

void stamp_user_action_time(GtkWindow* window)
{
    if (GdkWindow* gdk_window = x11_window_of(window)) {
        if (guint32 time = user_action_time(window))
            gdk_x11_window_set_user_time(gdk_window, time);
    }
}

guint32 present_to_user(GtkWindow* window)
{
    guint32 time = user_action_time(window);
    bring_to_current_workspace(window);
    // A minimized window is mapped again by the request to unminimize it,
    // or by the activation itself. The toolkit's present would ask for a
    // second map while the first is under way, and a window manager that
    // has mapped the window meanwhile may answer it with a synthetic
    // MapNotify (fvwm does), which GDK takes for a real one: it then thaws
    // updates that it never froze, a toolkit critical. So a minimized
    // window is only activated.
    GdkWindow* gdk_window = x11_window_of(window);
    if (gdk_window && gtk_widget_get_visible(GTK_WIDGET(window)) && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED)) {
        gdk_window_focus(gdk_window, time);
        return time;
    }
    gtk_window_present_with_time(window, time);
    return time;
}

} // namespace platform::gtk
