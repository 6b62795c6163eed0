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
