#include "window_reports.h"

namespace platform {

std::optional<FrameEdges> frame_edges_from_extents(const std::array<unsigned long, 4>& extents)
{
    for (unsigned long edge : extents) {
        if (edge > widest_frame_edge)
            return std::nullopt;
    }
    return FrameEdges { static_cast<int>(extents[0]), static_cast<int>(extents[2]) };
}

static void add(WindowReports::Changes& changes, const WindowReports::Changes& later)
{
    if (later.moved)
        changes.moved = later.moved;
    if (later.resized)
        changes.resized = later.resized;
}

WindowManagerState WindowReports::state() const
{
    return { m_record.maximized(), m_record.fullscreen(), m_minimized };
}

void WindowReports::mapped(WindowManagerState state)
{
    m_record.mapped();
    m_minimized = state.minimized;
    m_record.state_reported(state.maximized, state.fullscreen, state.minimized);
}

WindowReports::Changes WindowReports::withdrawn(std::optional<WindowManagerState> in_server)
{
    Changes changes = finish(in_server);
    m_record.withdrawn();
    m_minimized = false;
    return changes;
}

void WindowReports::frame_reported(std::optional<FrameEdges> frame)
{
    m_frame = frame;
    m_waits_for_frame = 0;
}

bool WindowReports::configured(Geometry geometry, std::optional<FrameEdges> measured_frame)
{
    // Off screen the server reports no place the window will come back to.
    if (!m_record.on_screen())
        return false;
    m_held = Held { geometry, measured_frame };
    return true;
}

WindowReports::Changes WindowReports::state_reported(WindowManagerState state)
{
    // A withdrawn window's state is cleared by the window manager; it keeps
    // the one it had.
    if (!m_record.on_screen())
        return {};
    // Other changes (focus, stacking, workspaces) are told as state changes
    // too; a configure belongs to none of them.
    WindowManagerState before = this->state();
    if (state.maximized == before.maximized && state.fullscreen == before.fullscreen && state.minimized == before.minimized)
        return {};
    bool was_spread = before.maximized || before.fullscreen;
    bool is_spread = state.maximized || state.fullscreen;
    bool leaving = was_spread && !is_spread;
    if (leaving && m_record.position() && m_record.size())
        m_left_behind = Geometry { *m_record.position(), *m_record.size() };
    else if (is_spread)
        m_left_behind.reset();
    // Only a configure held waits for the frame: a later one is the user's.
    if (leaving && m_held && m_frame && m_normal_frame && *m_frame != *m_normal_frame)
        m_waits_for_frame = frame_patience;
    m_minimized = state.minimized;
    m_record.state_reported(state.maximized, state.fullscreen, state.minimized);
    if (leaving)
        return {};
    return flush();
}

WindowReports::Changes WindowReports::settle()
{
    if (m_held && m_waits_for_frame) {
        --m_waits_for_frame;
        return {};
    }
    return flush();
}

WindowReports::Changes WindowReports::flush()
{
    if (!m_held)
        return {};
    Held held = *m_held;
    m_held.reset();
    m_waits_for_frame = 0;
    return tell(held);
}

WindowReports::Changes WindowReports::finish(std::optional<WindowManagerState> in_server)
{
    if (!m_held)
        return {};
    Changes changes;
    // The server is asked only whether the window is maximized or full
    // screen at all: that decides whether the configure held is a normal
    // geometry. Which of the two it is, the state change tells in order;
    // full screen covers the screen whatever else is listed with it (kwin
    // lists maximized too for a moment).
    auto spread = [](const WindowManagerState& state) { return state.maximized || state.fullscreen; };
    if (in_server && spread(*in_server) != spread(state())) {
        WindowManagerState now = *in_server;
        if (now.fullscreen)
            now.maximized = state().maximized;
        changes = state_reported(now);
        if (!m_held)
            return changes;
    }
    Held held = *m_held;
    m_held.reset();
    std::optional<FrameEdges> frame_to_come;
    if (m_waits_for_frame)
        frame_to_come = m_normal_frame;
    m_waits_for_frame = 0;
    add(changes, tell(held, frame_to_come));
    return changes;
}

WindowReports::Changes WindowReports::tell(const Held& held, std::optional<FrameEdges> frame_to_come)
{
    FrameEdges frame = frame_to_come.value_or(m_frame.value_or(held.measured_frame.value_or(FrameEdges {})));
    PhysicalPosition position { held.geometry.position.x - frame.left, held.geometry.position.y - frame.top };
    PhysicalSize size = held.geometry.size;
    if (m_left_behind) {
        if (m_left_behind->position == position && m_left_behind->size == size)
            return {};
        m_left_behind.reset();
    }
    m_record.position_reported(position);
    m_record.size_reported(size);
    if (!m_record.maximized() && !m_record.fullscreen() && !m_minimized)
        m_normal_frame = frame;
    Changes changes;
    // Maximized, the window is told to have moved even where it stands
    // still (the window manager put it there before it had the frame moved,
    // or it was there already): a maximize is a move for the listeners,
    // which keep the place it goes back to.
    bool newly_maximized = m_record.maximized() && !m_told_maximized;
    m_told_maximized = m_record.maximized();
    if (position != m_told_position || newly_maximized)
        changes.moved = m_told_position = position;
    if (size != m_told_size)
        changes.resized = m_told_size = size;
    return changes;
}

void WindowReports::position_asked(PhysicalPosition position)
{
    m_record.position_asked(position);
    m_told_position = position;
}

void WindowReports::size_asked(PhysicalSize size)
{
    m_record.size_asked(size);
}

WindowReports::Changes WindowReports::maximized_asked(bool maximized)
{
    if (m_record.on_screen() || m_record.maximized() == maximized)
        return {};
    m_record.maximized_asked(maximized);
    Changes changes;
    if (maximized && m_record.position())
        changes.moved = m_told_position = m_record.position();
    m_told_maximized = maximized;
    return changes;
}

void WindowReports::fullscreen_asked(bool fullscreen)
{
    m_record.fullscreen_asked(fullscreen);
}

} // namespace platform
