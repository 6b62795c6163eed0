/*
 * Converts window boxes between device pixels and the toolkit's logical units, with any scale
 * below 1 treated as 1.
 */
#include "device_pixels.h"

#include <algorithm>

namespace platform {

int logical_units(int device_pixels, int scale)
{
    return device_pixels / std::max(1, scale);
}

WindowBox device_box(const std::optional<WindowBox>& reported, const WindowBox& toolkit, int scale)
{
    scale = std::max(1, scale);
    auto pick = [&](int WindowBox::*value) {
        // At scale 2, a reported x of 101 agrees with a toolkit x of 50 (101/2 truncates to 50),
        // so 101 is kept. A toolkit x of 60 disagrees, giving 120.
        if (reported && logical_units((*reported).*value, scale) == toolkit.*value)
            return (*reported).*value;
        return toolkit.*value * scale;
    };
    return { pick(&WindowBox::x), pick(&WindowBox::y), pick(&WindowBox::width), pick(&WindowBox::height) };
}

WindowBox taken_box(const std::optional<WindowBox>& reported, const WindowBox& toolkit, int scale)
{
    if (reported)
        return *reported;
    scale = std::max(1, scale);
    return { toolkit.x * scale, toolkit.y * scale, toolkit.width * scale, toolkit.height * scale };
}

} // namespace platform
