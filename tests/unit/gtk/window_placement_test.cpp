#include "window_placement.h"

#include <gtest/gtest.h>

namespace {

using platform::centered_window_position;
using platform::LogicalPosition;
using platform::LogicalSize;
using platform::PhysicalPosition;
using platform::PhysicalSize;

struct CentringCase {
    const char* name;
    LogicalSize inner;
    std::optional<LogicalSize> minimum;
    double scale;
    PhysicalPosition work_origin;
    PhysicalSize work_size;
    LogicalPosition expected;
};

void PrintTo(const CentringCase& c, std::ostream* out)
{
    *out << c.name;
}

class CentringTest : public testing::TestWithParam<CentringCase> { };

TEST_P(CentringTest, PlacesTheWindow)
{
    const CentringCase& c = GetParam();
    LogicalPosition position = centered_window_position(c.inner, c.minimum, c.scale, c.work_origin, c.work_size);
    EXPECT_DOUBLE_EQ(position.x, c.expected.x);
    EXPECT_DOUBLE_EQ(position.y, c.expected.y);
}

INSTANTIATE_TEST_SUITE_P(Rule, CentringTest,
    testing::Values(
        CentringCase { "plain", { 1360, 880 }, LogicalSize { 900, 600 }, 1, { 0, 0 }, { 1920, 1080 }, { 280, 100 } },
        // 2720 x 1760 physical on a 2880 x 1750 work area that starts below a
        // 50 px bar: y = 50 + (-10 / 2), back to logical by halving.
        CentringCase { "scaled_with_bar", { 1360, 880 }, LogicalSize { 900, 600 }, 2, { 0, 50 }, { 2880, 1750 }, { 40, 22.5 } },
        // An odd amount of room: the half truncates.
        CentringCase { "odd_room", { 1360, 880 }, std::nullopt, 1, { 0, 0 }, { 1921, 1081 }, { 280, 100 } },
        // Larger than the work area: a negative half truncates toward zero,
        // so the overflow is shared equally (-361 / 2 = -180, not -181).
        CentringCase { "overflow", { 1361, 880 }, std::nullopt, 1, { 0, 0 }, { 1000, 700 }, { -180, -90 } },
        // The minimum inner size wins over a smaller requested size.
        CentringCase { "minimum_wins", { 800, 500 }, LogicalSize { 900, 600 }, 1, { 0, 0 }, { 1920, 1080 }, { 510, 240 } },
        // The work area's origin counts (a display right of the first).
        CentringCase { "offset_display", { 1000, 800 }, std::nullopt, 1, { 1920, 24 }, { 1280, 1000 }, { 2060, 124 } },
        // Fractional scale: 1360 x 880 becomes 2040 x 1320 physical.
        CentringCase { "fractional_scale", { 1360, 880 }, std::nullopt, 1.5, { 0, 0 }, { 2880, 1620 }, { 280, 100 } }),
    [](const testing::TestParamInfo<CentringCase>& info) { return std::string(info.param.name); });

TEST(ToPhysical, RoundsAndClamps)
{
    EXPECT_EQ(platform::to_physical({ 280, 460 }, 2), (PhysicalSize { 560, 920 }));
    EXPECT_EQ(platform::to_physical({ 100.4, 100.6 }, 1), (PhysicalSize { 100, 101 }));
    EXPECT_EQ(platform::to_physical({ -5, 0 }, 1), (PhysicalSize { 0, 0 }));
}

} // namespace

namespace {

using platform::Monitor;
using platform::normal_position_on_display_of;

Monitor display(int32_t x, int32_t y, uint32_t width = 1920, uint32_t height = 1080)
{
    Monitor monitor;
    monitor.position = { x, y };
    monitor.size = { width, height };
    return monitor;
}

TEST(NormalPositionOnDisplayOf, FollowsTheMaximizedWindowToItsDisplay)
{
    const std::vector<Monitor> side_by_side = { display(0, 0), display(1920, 0) };
    const std::vector<Monitor> stacked = { display(0, 0), display(0, 1080, 2560, 1440) };
    struct Case {
        const char* name;
        std::vector<Monitor> monitors;
        PhysicalPosition normal;
        PhysicalSize size;
        PhysicalPosition maximized;
        PhysicalPosition expected;
    };
    for (const auto& c : std::vector<Case> {
             { "maximized on the left display, normal on it", side_by_side, { 300, 200 }, { 1360, 900 }, { 0, 0 }, { 300, 200 } },
             { "sent to the right display", side_by_side, { 300, 200 }, { 1360, 900 }, { 1920, 0 }, { 2220, 200 } },
             { "sent back to the left one", side_by_side, { 2220, 200 }, { 1360, 900 }, { 0, 0 }, { 300, 200 } },
             // The display holding most of the normal rectangle, not its corner.
             { "normal place across both, mostly right", side_by_side, { 1800, 200 }, { 1360, 900 }, { 0, 0 }, { -120, 200 } },
             { "normal place across both, mostly left", side_by_side, { 1000, 200 }, { 1360, 900 }, { 1920, 0 }, { 2920, 200 } },
             // Below a panel, or with a border laid just off the display.
             { "maximized below a panel on the right display", side_by_side, { 300, 200 }, { 1360, 900 }, { 1920, 27 }, { 2220, 200 } },
             { "maximized frame corner just above the right display", side_by_side, { 300, 200 }, { 1360, 900 }, { 1925, -2 }, { 2220, 200 } },
             { "displays above each other", stacked, { 300, 200 }, { 1360, 900 }, { 0, 1080 }, { 300, 1280 } },
             { "one display", { display(0, 0) }, { 300, 200 }, { 1360, 900 }, { 0, 0 }, { 300, 200 } },
             { "normal place off every display", side_by_side, { 5000, 200 }, { 1360, 900 }, { 1920, 0 }, { 5000, 200 } },
             { "no display", {}, { 300, 200 }, { 1360, 900 }, { 1920, 0 }, { 300, 200 } },
         }) {
        EXPECT_EQ(normal_position_on_display_of(c.normal, c.size, c.maximized, c.monitors), c.expected) << c.name;
    }
}

} // namespace
