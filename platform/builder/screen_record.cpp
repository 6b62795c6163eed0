#include "screen_record.h"

namespace platform {

void ScreenRecord::position_reported(PhysicalPosition position)
{
    if (m_on_screen)
        m_position = position;
}

void ScreenRecord::size_reported(PhysicalSize size)
{
    if (m_on_screen)
        m_size = size;
}

void ScreenRecord::state_reported(bool maximized, bool fullscreen)
{
    if (!m_on_screen)
        return;
    m_maximized = maximized;
    m_fullscreen = fullscreen;
}

void ScreenRecord::maximized_asked(bool maximized)
{
    if (!m_on_screen)
        m_maximized = maximized;
}

void ScreenRecord::fullscreen_asked(bool fullscreen)
{
    if (!m_on_screen)
        m_fullscreen = fullscreen;
}

} // namespace platform
