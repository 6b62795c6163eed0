// A window's place and size between the toolkit's logical units and the
// server's device pixels.
//
// The toolkit places and sizes windows in logical units, multiples of the
// display's scale, and keeps what the server reports divided by the scale
// and truncated. The window manager's frame, the server and the geometry
// kept for a window count device pixels. A window that the window manager
// puts at an odd device pixel at scale 2 (behind a frame edge one pixel
// wide, say) would read a pixel off, and the frame taken from that reading
// would move the place kept by that pixel, session after session. So the
// window's place and size are read from the server's own report, and turned
// into logical units only where the toolkit is asked to place or size the
// window: a place or size that no logical one gives is rounded there, once.
#pragma once

#include <optional>

namespace platform {

// A window's own position on the root window and its size (what the
// toolkit draws, menu bar included): in device pixels as the server reports
// it, or in logical units as the toolkit keeps it.
struct WindowBox {
    int x { 0 };
    int y { 0 };
    int width { 0 };
    int height { 0 };
    friend bool operator==(const WindowBox&, const WindowBox&) = default;
};

// Device pixels to the toolkit's logical units: divided by the scale and
// truncated toward zero, as the toolkit does with what the server reports.
int logical_units(int device_pixels, int scale);

// The window's box in device pixels: each value of the server's latest
// report (`reported`) where the toolkit's own (`toolkit`) comes from it, else
// the toolkit's times the scale (the toolkit has placed or sized the window
// since, and the server has not told of it yet).
WindowBox device_box(const std::optional<WindowBox>& reported, const WindowBox& toolkit, int scale);

// The box a report of the window's place and size is taken as: the server's
// latest report whole, place and size from the same moment. The toolkit
// hands its events on after it has read every report waiting, and its size
// follows later still, so a place of one moment and a size of another would
// make a box the window never had. Only without a report (the server's
// answer lost) is the toolkit's own box taken, in device pixels.
WindowBox taken_box(const std::optional<WindowBox>& reported, const WindowBox& toolkit, int scale);

} // namespace platform
