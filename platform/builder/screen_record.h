// What a toplevel window had while it was on screen, for the questions asked
// of it while it is not. X keeps no place and no maximized or full-screen
// state for a window that it has never mapped, and the window manager clears
// them (_NET_WM_STATE) when a window is withdrawn; the backend feeds this
// record with what the server reported while the window was mapped and with
// what was asked of the window while it was not, and answers from it while
// the window is off screen.
//
// The record also keeps the window's normal place and size: those it had
// while it was neither maximized, full screen nor minimized. That is where
// the window goes back to, and what a window that is neither stands at.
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
    void state_reported(bool maximized, bool fullscreen, bool minimized = false);

    // What is asked of the window. A place and a size count until the server
    // reports others. Off screen nothing answers a request until the window
    // is mapped, so there the maximized and full-screen states asked for are
    // the window's too; on screen the window manager reports what it grants.
    void position_asked(PhysicalPosition);
    void size_asked(PhysicalSize);
    void maximized_asked(bool maximized);
    void fullscreen_asked(bool fullscreen);

    // Where the window stands and its size: the latest place of a maximized
    // or full-screen window, else its normal ones.
    std::optional<PhysicalPosition> position() const;
    std::optional<PhysicalSize> size() const;
    std::optional<PhysicalPosition> normal_position() const { return m_normal_position ? m_normal_position : m_position; }
    std::optional<PhysicalSize> normal_size() const { return m_normal_size ? m_normal_size : m_size; }
    bool maximized() const { return m_maximized; }
    bool fullscreen() const { return m_fullscreen; }

private:
    bool in_normal_state() const { return !m_maximized && !m_fullscreen && !m_minimized; }

    bool m_on_screen { false };
    std::optional<PhysicalPosition> m_position;
    std::optional<PhysicalSize> m_size;
    std::optional<PhysicalPosition> m_normal_position;
    std::optional<PhysicalSize> m_normal_size;
    bool m_maximized { false };
    bool m_fullscreen { false };
    bool m_minimized { false };
};

} // namespace platform
