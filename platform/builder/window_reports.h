// Sorts out what the window manager reports of a toplevel window, for the
// listeners of its moves and resizes.
//
// A maximize, an unmaximize, entering or leaving full screen each reach the
// client as two reports: a ConfigureNotify with the new place and size, and
// a change of _NET_WM_STATE. No standard fixes their order, and window
// managers differ: openbox and metacity send the state first; xfwm4 and icewm
// send the configure first, 2 to 30 ms ahead; mutter does one on maximize and
// the other on unmaximize. A listener that asks "is it maximized?" when the
// configure arrives would take a screen-sized window for the user's normal
// one. So a configure is held until the state change it belongs to arrives,
// or until a short while has passed without one, and only then told, with
// the state answering as it stands after the change.
//
// The window's place is its frame's corner: the window's own position less
// the frame's edges. Both reach the client as separate reports too, and the
// frame (_NET_FRAME_EXTENTS) may change before or after the configure that
// moves the window within it (xfwm4 leaving full screen puts the window back
// first and its frame after), so the place is worked out when the configure
// is told, from the frame as it stands then.
//
// Leaving maximized or full screen, the configure held may be the one of
// the state left, not yet told: the application was busy (a page laid out
// at the new size) while the window manager went on, and both reports of
// the next change came in meanwhile. So a configure held when the window
// leaves maximized or full screen waits on: one that follows is the
// window's way back and takes its place; without one it is the way back
// itself, from a window manager that reports the configure first.
//
// Leaving maximized or full screen, a window manager may report the window
// once more where it was (openbox reframes it before it moves it back),
// sometimes longer than the wait after the state change: a configure with
// exactly the maximized or full-screen place and size, while the window
// is on its way back, is not its normal geometry, and is not told. One
// that puts the window back before it frames it again (xfwm4) may publish
// the frame later than the wait: while the frame is still the one of the
// state left, the configure waits for the frame a while longer.
//
// The record of what the window had on screen (its normal place and size,
// and the state it keeps while it is not shown) is fed from here.
#pragma once

#include "screen_record.h"

#include <array>
#include <cstdint>
#include <optional>

namespace platform {

// The widths of the frame that the window manager draws left of and above
// the window, in device pixels.
struct FrameEdges {
    int left { 0 };
    int top { 0 };
    friend bool operator==(const FrameEdges&, const FrameEdges&) = default;
};

// The frame that _NET_FRAME_EXTENTS publishes (left, right, top, bottom).
// Any client may write the property, so widths past what any frame has are
// taken for no frame published at all: the place worked out from them
// would lie anywhere, or overflow.
constexpr uint32_t widest_frame_edge = 1024;
std::optional<FrameEdges> frame_edges_from_extents(const std::array<unsigned long, 4>& extents);

struct WindowManagerState {
    bool maximized { false };
    bool fullscreen { false };
    bool minimized { false };
};

class WindowReports {
public:
    // How long a configure waits for a state change that belongs to it. The
    // window managers measured send the second report within 30 ms; a user
    // cannot move or resize a window and then maximize it this fast.
    static constexpr unsigned settle_milliseconds = 200;
    // How many more waits a window back from maximized or full screen gives
    // its window manager to frame it again.
    static constexpr unsigned frame_patience = 5;

    // What a configure reports: the window's own position (not its frame's)
    // and its size.
    struct Geometry {
        PhysicalPosition position;
        PhysicalSize size;
    };
    // What to tell the listeners: a move, a resize, both or neither.
    struct Changes {
        std::optional<PhysicalPosition> moved;
        std::optional<PhysicalSize> resized;
        bool empty() const { return !moved && !resized; }
    };

    // The server mapped the window, in the state it reports now.
    void mapped(WindowManagerState);
    // The window is going or has gone off screen; what was held is told,
    // as by finish().
    Changes withdrawn(std::optional<WindowManagerState> in_server = std::nullopt);
    // The frame that the window manager publishes around the window, or
    // nothing when it publishes none.
    void frame_reported(std::optional<FrameEdges>);
    const std::optional<FrameEdges>& frame() const { return m_frame; }
    // A configure of a window on screen. A window manager that publishes no
    // frame has it measured from the window tree when the configure comes
    // (`measured_frame`). Answers whether it is held, so that settle() has
    // to be called once settle_milliseconds have passed.
    bool configured(Geometry, std::optional<FrameEdges> measured_frame = std::nullopt);
    // A change of the window's state: a held configure belongs to it, or,
    // leaving maximized or full screen, goes on waiting (holding() tells,
    // and the wait starts again).
    Changes state_reported(WindowManagerState);
    // A wait has passed and no state change came for the configure held: it
    // counts as it stands, unless its frame is still to come (holding()
    // tells, and settle() is called again after another wait).
    Changes settle();
    // What is held is told as it stands.
    Changes flush();
    // The window is read for good, or withdrawn, while a configure may still
    // wait for the state change it belongs to: `in_server` is the state the
    // server holds for the window this moment, when it could be asked (a
    // window manager that sends the configure first has set it by then).
    // Where it puts the window into maximized or full screen, or out of
    // both, the configure belongs to that change: one into them is told
    // with it, one out of them is the window's way back. One that waits for
    // its frame is told in the frame the window had in the normal state,
    // which it gets back.
    Changes finish(std::optional<WindowManagerState> in_server);
    bool holding() const { return m_held.has_value(); }

    // What the application asks. A place or size asked is told by nobody:
    // only a window manager that puts the window elsewhere makes a move.
    void position_asked(PhysicalPosition);
    void size_asked(PhysicalSize);
    // Off screen the window takes the state asked when it is next shown. A
    // maximize asked there is told as a move to where the window stands, as
    // the move into the maximized place is told on screen, so that a
    // listener keeps the place to go back to.
    Changes maximized_asked(bool maximized);
    void fullscreen_asked(bool fullscreen);

    const ScreenRecord& record() const { return m_record; }
    // The state the window has, or will have once it is shown.
    WindowManagerState state() const;

private:
    struct Held {
        Geometry geometry;
        std::optional<FrameEdges> measured_frame;
    };
    Changes tell(const Held&, std::optional<FrameEdges> frame_to_come = std::nullopt);

    ScreenRecord m_record;
    bool m_minimized { false };
    std::optional<FrameEdges> m_frame;
    std::optional<Held> m_held;
    // Where a window that has just left maximized or full screen stood in it,
    // until a configure elsewhere is told.
    std::optional<Geometry> m_left_behind;
    // The frame the window had when it was last told in the normal state,
    // and how many more waits a window back in it waits for that frame.
    std::optional<FrameEdges> m_normal_frame;
    unsigned m_waits_for_frame { 0 };
    std::optional<PhysicalPosition> m_told_position;
    std::optional<PhysicalSize> m_told_size;
    bool m_told_maximized { false };
};

} // namespace platform
