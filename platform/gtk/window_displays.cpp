// A window's place after the displays changed. Window managers move the
// windows that a change left off every display, and not all of them say
// where: icewm moves the frame alone, which X reports to the window manager
// only, and the synthetic configure it sends the window may carry the place
// from before the move. So once the window manager has had a while to move
// the window, the window asks the server where it stands.
#include "web_window.h"

#include "window_frame.h"

namespace platform::gtk {

void Window::displays_changed()
{
    if (!m_window || !m_reports.record().on_screen())
        return;
    stop_waiting_for_displays();
    m_displays_source = g_timeout_add(WindowReports::settle_milliseconds, on_displays_settled, this);
}

gboolean Window::on_displays_settled(gpointer data)
{
    auto* self = static_cast<Window*>(data);
    self->m_displays_source = 0;
    self->take_place_from_server();
    return G_SOURCE_REMOVE;
}

void Window::stop_waiting_for_displays()
{
    if (m_displays_source)
        g_source_remove(m_displays_source);
    m_displays_source = 0;
}

void Window::take_place_after_displays_change_now()
{
    if (!m_displays_source)
        return;
    stop_waiting_for_displays();
    take_place_from_server();
}

void Window::take_place_from_server()
{
    GdkWindow* native = m_window ? gtk_widget_get_window(GTK_WIDGET(m_window)) : nullptr;
    if (!native || !m_reports.record().on_screen())
        return;
    // The window's origin on the root window (a round trip), and its frame
    // as the window manager publishes it or, without that, as the window
    // tree has it now.
    int scale = gtk_scale();
    int x = 0, y = 0;
    gdk_window_get_origin(native, &x, &y);
    PhysicalPosition position { x * scale, y * scale };
    std::optional<FrameEdges> measured;
    if (!m_reports.frame()) {
        GdkRectangle frame;
        gdk_window_get_frame_extents(native, &frame);
        measured = FrameEdges { (x - frame.x) * scale, (y - frame.y) * scale };
    }
    int page_height = gdk_window_get_height(native) - menu_bar_height();
    PhysicalSize size { static_cast<uint32_t>(std::max(0, gdk_window_get_width(native) * scale)), static_cast<uint32_t>(std::max(0, page_height * scale)) };
    if (m_reports.configured({ position, size }, measured))
        wait_for_settling();
}

} // namespace platform::gtk
