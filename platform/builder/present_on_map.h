// A window asked to be presented before the window manager has mapped it is
// presented again once it is mapped, with the time of the user's action
// that asked for it (mutter places such a window beneath the focused one).
// Hidden before the map, the window is no longer what that action asked
// for: a plain show later must not present it with that time.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace platform {

class PresentOnMap {
public:
    // Presented with `time` while off screen.
    void asked(uint32_t time) { m_time = time; }
    void hidden() { m_time.reset(); }
    // Mapped: the time to present the window with again, if any.
    std::optional<uint32_t> mapped() { return std::exchange(m_time, std::nullopt); }

private:
    std::optional<uint32_t> m_time;
};

} // namespace platform
