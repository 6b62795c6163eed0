#include "device_pixels.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace {

using platform::device_box;
using platform::logical_units;
using platform::taken_box;
using platform::WindowBox;

// What is kept of the window between sessions: the frame's corner and the
// page area (the window less its menu bar), in device pixels.
struct Kept {
    int x;
    int y;
    int width;
    int height;
    friend bool operator==(const Kept&, const Kept&) = default;
};

std::ostream& operator<<(std::ostream& out, const Kept& kept)
{
    return out << kept.x << "," << kept.y << " " << kept.width << "x" << kept.height;
}

struct Frame {
    int left;
    int top;
};

struct RoundTripCase {
    const char* name;
    int scale;
    Frame frame;
    int menu_bar; // logical
    Kept saved;
    // What every session saves from the first on: at most a pixel less
    // than asked where no logical unit gives it, once.
    Kept kept;
};

void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }

// One session: the kept geometry restored through the toolkit's logical
// units, framed by the window manager in device pixels, and read back from
// the server's report as the backend reads it.
Kept session(const RoundTripCase& c, const Kept& kept)
{
    int frame_x = logical_units(kept.x, c.scale) * c.scale;
    int frame_y = logical_units(kept.y, c.scale) * c.scale;
    int width = std::max(1, logical_units(kept.width, c.scale)) * c.scale;
    int height = (std::max(1, logical_units(kept.height, c.scale)) + c.menu_bar) * c.scale;
    WindowBox reported { frame_x + c.frame.left, frame_y + c.frame.top, width, height };
    // The toolkit keeps the report divided by the scale, truncated.
    WindowBox toolkit { reported.x / c.scale, reported.y / c.scale, reported.width / c.scale, reported.height / c.scale };
    WindowBox box = device_box(reported, toolkit, c.scale);
    return { box.x - c.frame.left, box.y - c.frame.top, box.width, box.height - c.menu_bar * c.scale };
}

class DevicePixelsRoundTripTest : public testing::TestWithParam<RoundTripCase> { };

TEST_P(DevicePixelsRoundTripTest, SavesWhatItRestores)
{
    const RoundTripCase& c = GetParam();
    Kept kept = c.saved;
    for (int number = 1; number <= 4; ++number) {
        kept = session(c, kept);
        EXPECT_EQ(kept, c.kept) << "session " << number;
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, DevicePixelsRoundTripTest,
    testing::Values(
        RoundTripCase { "scale_1_odd_frame", 1, { 1, 22 }, 0, { 600, 400, 1100, 720 }, { 600, 400, 1100, 720 } },
        RoundTripCase { "scale_1_odd_everything", 1, { 5, 29 }, 13, { 301, 201, 1999, 1301 }, { 301, 201, 1999, 1301 } },
        RoundTripCase { "scale_2_even_frame", 2, { 4, 24 }, 0, { 600, 400, 2200, 1440 }, { 600, 400, 2200, 1440 } },
        // A frame edge one pixel wide puts the window at an odd pixel.
        RoundTripCase { "scale_2_odd_left_edge", 2, { 1, 22 }, 0, { 600, 400, 2200, 1440 }, { 600, 400, 2200, 1440 } },
        RoundTripCase { "scale_2_odd_left_and_top_edges", 2, { 5, 29 }, 0, { 600, 400, 2200, 1440 }, { 600, 400, 2200, 1440 } },
        RoundTripCase { "scale_2_odd_edges_and_menu_bar", 2, { 5, 29 }, 13, { 600, 400, 2200, 1440 }, { 600, 400, 2200, 1440 } },
        // No logical unit gives an odd place or size: rounded once, then kept.
        RoundTripCase { "scale_2_odd_corner", 2, { 1, 22 }, 0, { 599, 401, 2200, 1440 }, { 598, 400, 2200, 1440 } },
        RoundTripCase { "scale_2_odd_size", 2, { 5, 29 }, 13, { 600, 400, 1999, 1301 }, { 600, 400, 1998, 1300 } },
        RoundTripCase { "scale_2_off_the_left_and_top", 2, { 1, 22 }, 0, { -3, -5, 2200, 1440 }, { -2, -4, 2200, 1440 } },
        RoundTripCase { "scale_2_unframed", 2, { 0, 0 }, 0, { 600, 400, 2200, 1440 }, { 600, 400, 2200, 1440 } },
        RoundTripCase { "scale_3_odd_edges", 3, { 1, 22 }, 0, { 601, 400, 2200, 1440 }, { 600, 399, 2199, 1440 } }),
    [](const auto& info) { return std::string(info.param.name); });

// Where the toolkit has moved or sized the window since the server's latest
// report, its own value counts.
TEST(DevicePixelsTest, TakesTheToolkitsValuesThatTheReportDoesNotGive)
{
    WindowBox reported { 601, 422, 2200, 1441 };
    EXPECT_EQ(device_box(reported, { 300, 211, 1100, 720 }, 2), (WindowBox { 601, 422, 2200, 1441 }));
    EXPECT_EQ(device_box(reported, { 400, 211, 1100, 600 }, 2), (WindowBox { 800, 422, 2200, 1200 }));
    EXPECT_EQ(device_box(std::nullopt, { 300, 211, 1100, 720 }, 2), (WindowBox { 600, 422, 2200, 1440 }));
}

// A report is taken whole: the toolkit's place may already follow a newer
// report while its size still follows an older one, and a box of the two
// was never the window's.
TEST(DevicePixelsTest, TakesTheLatestReportWhole)
{
    struct Case {
        const char* name;
        std::optional<WindowBox> reported;
        WindowBox toolkit;
        int scale;
        WindowBox taken;
    };
    const Case cases[] = {
        { "new_place_old_size", WindowBox { 120, 60, 1000, 700 }, { 120, 60, 1360, 880 }, 1, { 120, 60, 1000, 700 } },
        { "old_place_new_size", WindowBox { 120, 60, 1000, 700 }, { 40, 30, 1000, 700 }, 1, { 120, 60, 1000, 700 } },
        { "odd_pixels_at_scale_2", WindowBox { 241, 121, 2001, 1401 }, { 120, 60, 1360, 880 }, 2, { 241, 121, 2001, 1401 } },
        { "no_report", std::nullopt, { 120, 60, 1000, 700 }, 2, { 240, 120, 2000, 1400 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(taken_box(c.reported, c.toolkit, c.scale), c.taken) << c.name;
}

} // namespace
