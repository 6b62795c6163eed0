#include "window_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform {

static uint32_t to_physical_length(double logical, double scale_factor)
{
    double physical = std::round(logical * scale_factor);
    if (!(physical > 0))
        return 0;
    if (physical >= static_cast<double>(UINT32_MAX))
        return UINT32_MAX;
    return static_cast<uint32_t>(physical);
}

PhysicalSize to_physical(LogicalSize size, double scale_factor)
{
    return { to_physical_length(size.width, scale_factor), to_physical_length(size.height, scale_factor) };
}

static int64_t centred_offset(int32_t origin, uint32_t area, uint32_t window)
{
    // Signed: a window larger than the area gets a negative half, and C++
    // division truncates toward zero as the rule asks.
    int64_t room = static_cast<int64_t>(area) - static_cast<int64_t>(window);
    return static_cast<int64_t>(origin) + room / 2;
}

LogicalPosition centered_window_position(LogicalSize inner_size, std::optional<LogicalSize> min_inner_size,
    double scale_factor, PhysicalPosition work_area_position, PhysicalSize work_area_size)
{
    if (!(scale_factor > 0))
        scale_factor = 1;
    LogicalSize size = inner_size;
    if (min_inner_size) {
        size.width = std::max(size.width, min_inner_size->width);
        size.height = std::max(size.height, min_inner_size->height);
    }
    PhysicalSize window = to_physical(size, scale_factor);
    int64_t x = centred_offset(work_area_position.x, work_area_size.width, window.width);
    int64_t y = centred_offset(work_area_position.y, work_area_size.height, window.height);
    return { static_cast<double>(x) / scale_factor, static_cast<double>(y) / scale_factor };
}

} // namespace platform
