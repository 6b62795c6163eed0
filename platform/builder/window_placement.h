// Where a window asked to be centred goes: a pure function of the display,
// so that the rule is checked without a display.
#pragma once

#include "platform/application.h"
#include "platform/window.h"

#include <optional>
#include <vector>

namespace platform {

// The requested inner size, clamped up to the minimum inner size and turned
// into physical pixels by `scale_factor`, is centred on the work area (in
// physical pixels): the work area's origin plus half the room left over,
// each half an integer division truncating toward zero, so a window larger
// than the work area overflows it equally on both sides. The result is the
// window's top-left corner in logical units.
LogicalPosition centered_window_position(LogicalSize inner_size, std::optional<LogicalSize> min_inner_size,
    double scale_factor, PhysicalPosition work_area_position, PhysicalSize work_area_size);

// Where a window saved maximized goes back to before it is maximized again
// (and where a full-screen window sent to another display goes back to):
// its normal place, moved onto the display where it stood maximized by the
// difference between that display's origin and the origin of the display
// that holds most of its normal rectangle, as window managers move the place
// a maximized window goes back to when they send it to another display. The
// maximized place picks the display nearest to it. Without a display for
// either, or with both on the same one, the normal place stays as it is.
PhysicalPosition normal_position_on_display_of(PhysicalPosition normal_position, PhysicalSize normal_size,
    PhysicalPosition maximized_position, const std::vector<Monitor>&);

// Logical to physical, rounding to the nearest pixel.
PhysicalSize to_physical(LogicalSize, double scale_factor);

} // namespace platform
