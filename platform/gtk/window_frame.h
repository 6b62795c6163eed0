// The frame that the window manager draws around a toplevel.
#pragma once

#include "window_reports.h"

#include <gdk/gdk.h>
#include <optional>

namespace platform::gtk {

using platform::FrameEdges;

// The left and top widths, in device pixels, that the window manager says
// its frame has around `native` (_NET_FRAME_EXTENTS); nothing when it says
// nothing (no window manager, or one that does not tell) or nothing a frame
// could be.
std::optional<FrameEdges> frame_edges(GdkWindow* native);

} // namespace platform::gtk
