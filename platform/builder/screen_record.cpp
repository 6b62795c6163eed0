/*
 * Keeps a toplevel window's latest and normal place and size, plus its maximized, full-screen and
 * minimized state. Server reports count only while the window is on screen. Asked places and sizes
 * always count. Asked maximized and full-screen states count only off screen. Each place or size
 * also becomes the normal one while the state, as it stands at that moment, is normal.
 */
#include "screen_record.h"

namespace platform {

void ScreenRecord::position_reported(PhysicalPosition position)
{
    if (!m_on_screen)
        return;
    m_position = position;
    // A maximized window reporting a screen-sized rectangle updates m_position but leaves
    // m_normal_position alone.
    if (in_normal_state())
        m_normal_position = position;
}

void ScreenRecord::size_reported(PhysicalSize size)
{
    if (!m_on_screen)
        return;
    m_size = size;
    if (in_normal_state())
        m_normal_size = size;
}

void ScreenRecord::state_reported(bool maximized, bool fullscreen, bool minimized)
{
    if (!m_on_screen)
        return;
    m_maximized = maximized;
    m_fullscreen = fullscreen;
    m_minimized = minimized;
}

void ScreenRecord::position_asked(PhysicalPosition position)
{
    m_position = position;
    if (in_normal_state())
        m_normal_position = position;
}

void ScreenRecord::size_asked(PhysicalSize size)
{
    m_size = size;
    if (in_normal_state())
        m_normal_size = size;
}

void ScreenRecord::maximized_asked(bool maximized)
{
    // On screen the state comes only from state_reported.
    if (!m_on_screen)
        m_maximized = maximized;
}

void ScreenRecord::fullscreen_asked(bool fullscreen)
{
    if (!m_on_screen)
        m_fullscreen = fullscreen;
}

std::optional<PhysicalPosition> ScreenRecord::position() const
{
    // Leaving maximized or full screen, the window goes back to its normal
    // place before the window manager reports it there.
    if (m_maximized || m_fullscreen)
        return m_position;
    return normal_position();
}

std::optional<PhysicalSize> ScreenRecord::size() const
{
    if (m_maximized || m_fullscreen)
        return m_size;
    return normal_size();
}

} // namespace platform
