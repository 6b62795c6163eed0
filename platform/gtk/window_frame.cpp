#include "window_frame.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace platform::gtk {

std::optional<FrameEdges> frame_edges(GdkWindow* native)
{
    GdkDisplay* display = gdk_window_get_display(native);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    gdk_x11_display_error_trap_push(display);
    int status = XGetWindowProperty(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(native),
        gdk_x11_get_xatom_by_name_for_display(display, "_NET_FRAME_EXTENTS"),
        0, 4, False, XA_CARDINAL, &type, &format, &count, &remaining, &data);
    gdk_x11_display_error_trap_pop_ignored(display);
    std::optional<FrameEdges> edges;
    if (status == Success && type == XA_CARDINAL && format == 32 && count == 4 && data) {
        // Format 32 arrives as longs: left, right, top, bottom.
        const long* values = reinterpret_cast<const long*>(data);
        edges = FrameEdges { static_cast<int>(values[0]), static_cast<int>(values[2]) };
    }
    if (data)
        XFree(data);
    return edges;
}

} // namespace platform::gtk
