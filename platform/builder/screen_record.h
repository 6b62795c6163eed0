// What a toplevel window had while it was on screen, for the questions asked
// of it while it is not. X keeps no place and no maximized or full-screen
// state for a window that it has never mapped, and the window manager clears
// them (_NET_WM_STATE) when a window is withdrawn; the backend feeds this
// record with what the server reported while the window was mapped and with
// what was asked of the window while it was not, and answers from it while
// the window is off screen.
#pragma once

#include "platform/window.h"

#include <optional>

namespace platform {

class ScreenRecord {
public:
    // On screen from the server's map notification until the window is
    // withdrawn (hidden by the application). A minimized window stays on
    // screen in this sense: the window manager keeps its place and state.
    bool on_screen() const { return m_on_screen; }
    void mapped() { m_on_screen = true; }
    void withdrawn() { m_on_screen = false; }

    // What the server reports. Off screen it describes no place the window
    // will come back to (an unmapped window sits at 0,0; a withdrawn one has
    // lost its state), so it is not kept.
    void position_reported(PhysicalPosition);
    void size_reported(PhysicalSize);
    void state_reported(bool maximized, bool fullscreen);

    // What is asked of the window. A place and a size count until the server
    // reports others. Off screen nothing answers a request until the window
    // is mapped, so there the maximized and full-screen states asked for are
    // the window's too; on screen the window manager reports what it grants.
    void position_asked(PhysicalPosition position) { m_position = position; }
    void size_asked(PhysicalSize size) { m_size = size; }
    void maximized_asked(bool maximized);
    void fullscreen_asked(bool fullscreen);

    std::optional<PhysicalPosition> position() const { return m_position; }
    std::optional<PhysicalSize> size() const { return m_size; }
    bool maximized() const { return m_maximized; }
    bool fullscreen() const { return m_fullscreen; }

private:
    bool m_on_screen { false };
    std::optional<PhysicalPosition> m_position;
    std::optional<PhysicalSize> m_size;
    bool m_maximized { false };
    bool m_fullscreen { false };
};

} // namespace platform
