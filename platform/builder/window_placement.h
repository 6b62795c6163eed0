// Where a window asked to be centred goes: a pure function of the display,
// so that the rule is checked without a display.
#pragma once

#include "platform/window.h"

#include <optional>

namespace platform {

// The requested inner size, clamped up to the minimum inner size and turned
// into physical pixels by `scale_factor`, is centred on the work area (in
// physical pixels): the work area's origin plus half the room left over,
// each half an integer division truncating toward zero, so a window larger
// than the work area overflows it equally on both sides. The result is the
// window's top-left corner in logical units.
LogicalPosition centered_window_position(LogicalSize inner_size, std::optional<LogicalSize> min_inner_size,
    double scale_factor, PhysicalPosition work_area_position, PhysicalSize work_area_size);

// Logical to physical, rounding to the nearest pixel.
PhysicalSize to_physical(LogicalSize, double scale_factor);

} // namespace platform
