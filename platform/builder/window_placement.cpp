/*
 * Works out window geometry with no display needed. It converts logical lengths to physical
 * pixels, centres a window on a work area, and carries a normal position over to the display where
 * the window stood maximized.
 */
#include "window_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform {

static uint32_t to_physical_length(double logical, double scale_factor)
{
    // Rounds to the nearest pixel, so 100.4 × 1.5 = 150.6 becomes 151. Zero, negative and NaN
    // results all fail the test below and give 0, and anything at or past UINT32_MAX saturates.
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
    // Room -200 gives -100. An odd room of -201 also gives -100 (truncation), where floor would
    // give -101.
    return static_cast<int64_t>(origin) + room / 2;
}

LogicalPosition centered_window_position(LogicalSize inner_size, std::optional<LogicalSize> min_inner_size,
    double scale_factor, PhysicalPosition work_area_position, PhysicalSize work_area_size)
{
    // A zero, negative or NaN scale becomes 1, so the division at the end never divides by zero.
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
    // With scale 2, an 800x600 logical window is 1600x1200 physical. On a 2560x1440 area at 0,0 it
    // lands at 480,120, which is 240,60 logical.
    return { static_cast<double>(x) / scale_factor, static_cast<double>(y) / scale_factor };
}

static int64_t overlap(int64_t start, int64_t length, int64_t other_start, int64_t other_length)
{
    // The length shared by two one-dimensional intervals, or 0 when they do not meet.
    return std::max<int64_t>(0, std::min(start + length, other_start + other_length) - std::max(start, other_start));
}

static const Monitor* display_holding_most_of(PhysicalPosition position, PhysicalSize size, const std::vector<Monitor>& monitors)
{
    const Monitor* best = nullptr;
    int64_t best_area = 0;
    for (const Monitor& monitor : monitors) {
        int64_t area = overlap(position.x, size.width, monitor.position.x, monitor.size.width)
            * overlap(position.y, size.height, monitor.position.y, monitor.size.height);
        // A strict comparison keeps the earlier monitor on ties. A rectangle touching no monitor
        // leaves best null.
        if (area > best_area) {
            best = &monitor;
            best_area = area;
        }
    }
    return best;
}

static int64_t distance_along(int64_t point, int64_t start, int64_t length)
{
    // 0 inside the span. Otherwise the distance to its nearest pixel, where the last pixel is
    // start+length-1.
    if (point < start)
        return start - point;
    if (point >= start + length)
        return point - (start + length - 1);
    return 0;
}

static const Monitor* display_nearest_to(PhysicalPosition point, const std::vector<Monitor>& monitors)
{
    const Monitor* best = nullptr;
    int64_t best_distance = 0;
    for (const Monitor& monitor : monitors) {
        int64_t dx = distance_along(point.x, monitor.position.x, monitor.size.width);
        int64_t dy = distance_along(point.y, monitor.position.y, monitor.size.height);
        int64_t distance = dx * dx + dy * dy;
        // The first monitor is always taken, and ties keep the earlier one. An empty list returns
        // null.
        if (!best || distance < best_distance) {
            best = &monitor;
            best_distance = distance;
        }
    }
    return best;
}

PhysicalPosition normal_position_on_display_of(PhysicalPosition normal_position, PhysicalSize normal_size,
    PhysicalPosition maximized_position, const std::vector<Monitor>& monitors)
{
    const Monitor* normal_display = display_holding_most_of(normal_position, normal_size, monitors);
    const Monitor* maximized_display = display_nearest_to(maximized_position, monitors);
    if (!normal_display || !maximized_display || normal_display == maximized_display)
        return normal_position;
    auto moved = [](int32_t coordinate, int32_t from, int32_t to) {
        int64_t result = int64_t(coordinate) + int64_t(to) - int64_t(from);
        // Summing three int32 values can overflow, so the result is computed in int64 and clamped.
        // A normal place at 100,50 on a display at 0,0, with the maximized display at 1920,0,
        // moves to 2020,50.
        return static_cast<int32_t>(std::clamp<int64_t>(result, INT32_MIN, INT32_MAX));
    };
    return { moved(normal_position.x, normal_display->position.x, maximized_display->position.x),
        moved(normal_position.y, normal_display->position.y, maximized_display->position.y) };
}

} // namespace platform
