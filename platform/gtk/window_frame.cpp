/*
 * Reads the window's _NET_FRAME_EXTENTS property, four cardinals, and turns its left, right, top
 * and bottom widths into frame edges.
 */
#include "window_frame.h"

#include "x11_property.h"

#include <gdk/gdkx.h>

namespace platform::gtk {

std::optional<FrameEdges> frame_edges(GdkWindow* native)
{
    // Left, right, top, bottom.
    auto edges = cardinal_property(gdk_window_get_display(native), GDK_WINDOW_XID(native), "_NET_FRAME_EXTENTS", 4);
    if (!edges)
        return std::nullopt;
    return frame_edges_from_extents({ (*edges)[0], (*edges)[1], (*edges)[2], (*edges)[3] });
}

} // namespace platform::gtk
