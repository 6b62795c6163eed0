// How a window's place, size and states are fed from what the server
// reports to the window reports, and carried across hiding and showing.
#include "web_window.h"

#include "backend_app.h"
#include "window_frame.h"
#include "x11_property.h"

#include <algorithm>
#include <gdk/gdkx.h>
#include <utility>

namespace platform::gtk {

static WindowManagerState window_manager_state(GdkWindowState state)
{
    return { (state & GDK_WINDOW_STATE_MAXIMIZED) != 0, (state & GDK_WINDOW_STATE_FULLSCREEN) != 0, (state & GDK_WINDOW_STATE_ICONIFIED) != 0 };
}

gboolean Window::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data)
{
    auto* self = static_cast<Window*>(data);
    // A window that is not on screen sits wherever X left it: the toolkit
    // moving it into place before it is mapped, or the window manager
    // handing a withdrawn window back, is no move of the user's.
    if (self->m_reports.record().on_screen())
        self->take_reported_geometry(event->width, event->height);
    return FALSE;
}

GdkFilterReturn Window::on_x_event(GdkXEvent* native_event, GdkEvent*, gpointer data)
{
    auto* self = static_cast<Window*>(data);
    const XEvent* event = static_cast<const XEvent*>(native_event);
    if (event->type != ConfigureNotify || event->xconfigure.event != event->xconfigure.window)
        return GDK_FILTER_CONTINUE;
    // The report in device pixels, read as the toolkit reads it next: a
    // window manager's own report is on the root window; the server's tells
    // the place within the frame, so the root position is asked.
    const XConfigureEvent& configure = event->xconfigure;
    WindowBox box { configure.x, configure.y, configure.width, configure.height };
    if (!configure.send_event) {
        GdkDisplay* display = gdk_x11_lookup_xdisplay(configure.display);
        if (!display)
            return GDK_FILTER_CONTINUE;
        int x = 0, y = 0;
        ::Window child = 0;
        gdk_x11_display_error_trap_push(display);
        Bool translated = XTranslateCoordinates(configure.display, configure.window, DefaultRootWindow(configure.display), 0, 0, &x, &y, &child);
        if (gdk_x11_display_error_trap_pop(display) || !translated) {
            self->m_reported_box.reset();
            return GDK_FILTER_CONTINUE;
        }
        box.x = x;
        box.y = y;
    }
    self->m_reported_box = box;
    return GDK_FILTER_CONTINUE;
}

std::optional<WindowBox> Window::reported_box(int logical_width, int logical_height)
{
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(m_window));
    if (!native)
        return std::nullopt;
    // Where the window manager says the window is (the latest configure
    // notification). The live window tree would tell where the frame is
    // drawn this moment, and openbox animates the frame of a window being
    // minimized or restored across the screen, far from the place the
    // window keeps.
    int x = 0, y = 0;
    gdk_window_get_position(native, &x, &y);
    return device_box(m_reported_box, { x, y, logical_width, logical_height }, gtk_scale());
}

std::optional<PhysicalPosition> Window::reported_position()
{
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(m_window));
    if (!native)
        return std::nullopt;
    std::optional<WindowBox> box = reported_box(gdk_window_get_width(native), gdk_window_get_height(native));
    if (!box)
        return std::nullopt;
    return PhysicalPosition { box->x, box->y };
}

std::optional<FrameEdges> Window::measured_frame_edges()
{
    // No window manager, or one that does not tell its frame: the frame, if
    // any, is the window's parent.
    std::optional<PhysicalPosition> position = reported_position();
    if (!position)
        return std::nullopt;
    int scale = gtk_scale();
    GdkRectangle frame;
    gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(m_window)), &frame);
    return FrameEdges { position->x - frame.x * scale, position->y - frame.y * scale };
}

void Window::take_reported_geometry(int logical_width, int logical_height)
{
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(m_window));
    if (!native)
        return;
    // The toolkit has read every report waiting before it hands on the
    // configure or the map taken here, and tells of the size later still:
    // the server's latest report is taken whole.
    int x = 0, y = 0;
    gdk_window_get_position(native, &x, &y);
    WindowBox box = taken_box(m_reported_box, { x, y, logical_width, logical_height }, gtk_scale());
    // The frame the window manager publishes is kept from its notifications,
    // in order with the configures; only without one is the tree asked.
    std::optional<FrameEdges> measured = m_reports.frame() ? std::nullopt : measured_frame_edges();
    int page_height = box.height - menu_bar_height() * gtk_scale();
    PhysicalSize size { static_cast<uint32_t>(std::max(0, box.width)), static_cast<uint32_t>(std::max(0, page_height)) };
    if (m_reports.configured({ { box.x, box.y }, size }, measured))
        wait_for_settling();
}

void Window::tell(const WindowReports::Changes& changes)
{
    if (changes.moved)
        emit(WindowEvent::moved(*changes.moved));
    if (changes.resized)
        emit(WindowEvent::resized(*changes.resized));
}

void Window::wait_for_settling()
{
    // Each configure waits the whole while: the state change that belongs
    // to the latest one may still come. A drag is told when it pauses.
    stop_waiting_for_settling();
    m_settle_source = g_timeout_add(WindowReports::settle_milliseconds, on_settled, this);
}

void Window::stop_waiting_for_settling()
{
    if (m_settle_source)
        g_source_remove(m_settle_source);
    m_settle_source = 0;
}

gboolean Window::on_settled(gpointer data)
{
    auto* self = static_cast<Window*>(data);
    self->m_settle_source = 0;
    self->tell(self->m_reports.settle());
    if (self->m_reports.holding())
        self->wait_for_settling();
    return G_SOURCE_REMOVE;
}

std::optional<WindowManagerState> Window::state_in_server_while_holding()
{
    if (!m_reports.holding() || m_app.display_lost() || !m_window)
        return std::nullopt;
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(m_window));
    if (!native)
        return std::nullopt;
    auto names = atom_names_property(gdk_window_get_display(native), GDK_WINDOW_XID(native), "_NET_WM_STATE");
    if (!names)
        return std::nullopt;
    auto has = [&](const char* name) { return std::find(names->begin(), names->end(), name) != names->end(); };
    // Maximized both ways, as the toolkit counts it.
    return WindowManagerState { has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ"),
        has("_NET_WM_STATE_FULLSCREEN"), has("_NET_WM_STATE_HIDDEN") };
}

void Window::settle_now()
{
    if (!m_reports.holding())
        return;
    stop_waiting_for_settling();
    tell(m_reports.finish(state_in_server_while_holding()));
}

void Window::take_map()
{
    // On screen from here: the server's answers describe the window again.
    // Without a window manager no configure follows the map, so the place
    // and size it was mapped with are taken now.
    m_reports.mapped(window_manager_state(m_state));
    int width = 0, height = 0;
    gtk_window_get_size(m_window, &width, &height);
    take_reported_geometry(width, height);
    ask_window_manager_for_kept_state();
    // mutter places a window that was asked for before it was mapped beneath
    // the window the user was in, focused, although its user time is newer;
    // asked again once it manages the window, it raises it.
    if (std::optional<uint32_t> time = m_present_on_map.mapped())
        gtk_window_present_with_time(m_window, *time);
}

void Window::prepare_next_map()
{
    if (!m_window || gtk_widget_in_destruction(GTK_WIDGET(m_window)) || m_reports.record().on_screen())
        return;
    WindowManagerState kept = m_reports.state();
    m_state_after_map = kept;
    // Shown already, the map is on its way: only the state asked after it
    // can still change.
    if (gtk_widget_get_visible(GTK_WIDGET(m_window)))
        return;
    // The toolkit carries maximized (from the state at unmap) and full screen
    // (from its own calls) into the next map; neither is to reach X there.
    gtk_window_unmaximize(m_window);
    gtk_window_unfullscreen(m_window);
    // The toolkit moves and resizes the X window before the map only where
    // its own last request differs, and the window manager has moved and
    // resized the window since (maximized, say): the X window is placed
    // here as well.
    int scale = gtk_scale();
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(m_window));
    std::optional<PhysicalPosition> position = m_reports.record().normal_position();
    if (position) {
        gtk_window_move(m_window, position->x / scale, position->y / scale);
        if (native)
            gdk_window_move(native, position->x / scale, position->y / scale);
    }
    std::optional<PhysicalSize> size = m_reports.record().normal_size();
    if (size && size->width && size->height) {
        int width = std::max<int>(1, static_cast<int>(size->width) / scale);
        int height = std::max<int>(1, static_cast<int>(size->height) / scale) + menu_bar_height();
        gtk_window_resize(m_window, width, height);
        if (native)
            gdk_window_resize(native, width, height);
    }
}

void Window::ask_window_manager_for_kept_state()
{
    std::optional<WindowManagerState> wanted = std::exchange(m_state_after_map, std::nullopt);
    if (!wanted)
        return;
    if (wanted->maximized)
        gtk_window_maximize(m_window);
    if (wanted->fullscreen)
        gtk_window_fullscreen(m_window);
}

gboolean Window::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data)
{
    auto* self = static_cast<Window*>(data);
    self->m_state = event->new_window_state;
    if (event->new_window_state & GDK_WINDOW_STATE_WITHDRAWN) {
        // Withdrawn, the window manager forgets the window's state (it clears
        // _NET_WM_STATE); what it had until now is what it comes back with.
        self->stop_waiting_for_settling();
        self->tell(self->m_reports.withdrawn());
        return FALSE;
    }
    WindowReports::Changes changes = self->m_reports.state_reported(window_manager_state(event->new_window_state));
    // A configure still held after a change of state waits for what follows
    // from here: the wait it started may have run out while the app was busy.
    if (!self->m_reports.holding())
        self->stop_waiting_for_settling();
    else
        self->wait_for_settling();
    self->tell(changes);
    return FALSE;
}

gboolean Window::on_property_notify(GtkWidget* widget, GdkEventProperty* event, gpointer data)
{
    static GdkAtom frame_extents = gdk_atom_intern_static_string("_NET_FRAME_EXTENTS");
    static GdkAtom mapping_state = gdk_atom_intern_static_string("WM_STATE");
    auto* self = static_cast<Window*>(data);
    if (event->atom == frame_extents) {
        // Read when it changes, in order with the configures: the frame a
        // configure is measured against is the one published before it.
        self->m_reports.frame_reported(frame_edges(gtk_widget_get_window(widget)));
    } else if (event->atom == mapping_state && !gtk_widget_get_visible(widget)) {
        // The window manager lets go of a window hidden here: it marks it
        // withdrawn as it hands it back. Placed on hiding, the window was
        // still the window manager's, which may have kept its own place and
        // size for it (kwin keeps a full-screen window at the screen's size,
        // and maximizes a window that is mapped that large): placed again
        // now, it is mapped next at its normal place and size.
        self->prepare_next_map();
    }
    return FALSE;
}

void Window::on_unmap(GtkWidget*, gpointer data)
{
    // After the toolkit's own unmap, which notes the state to map with next.
    auto* self = static_cast<Window*>(data);
    self->stop_waiting_for_settling();
    self->tell(self->m_reports.withdrawn());
    self->prepare_next_map();
}

} // namespace platform::gtk
