#include "present_on_map.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace {

using platform::PresentOnMap;

struct PresentCase {
    const char* name;
    std::function<void(PresentOnMap&)> before_map;
    // The time the window is presented with once mapped, and at the map
    // after that.
    std::optional<uint32_t> at_map;
    std::optional<uint32_t> at_next_map;
};

void PrintTo(const PresentCase& c, std::ostream* out) { *out << c.name; }

class PresentOnMapTest : public testing::TestWithParam<PresentCase> { };

TEST_P(PresentOnMapTest, PresentsOnceMappedWithTheTimeStillAsked)
{
    PresentOnMap present;
    GetParam().before_map(present);
    EXPECT_EQ(present.mapped(), GetParam().at_map);
    EXPECT_EQ(present.mapped(), GetParam().at_next_map);
}

INSTANTIATE_TEST_SUITE_P(Orders, PresentOnMapTest,
    testing::Values(
        PresentCase { "never_asked", [](PresentOnMap&) {}, std::nullopt, std::nullopt },
        PresentCase { "asked_before_the_map", [](PresentOnMap& p) { p.asked(1000); }, 1000u, std::nullopt },
        PresentCase { "asked_twice", [](PresentOnMap& p) { p.asked(1000); p.asked(2000); }, 2000u, std::nullopt },
        // Hidden before the map: a plain show afterwards does not present
        // the window with the stale time.
        PresentCase { "hidden_before_the_map", [](PresentOnMap& p) { p.asked(1000); p.hidden(); }, std::nullopt, std::nullopt },
        PresentCase { "asked_again_after_hiding", [](PresentOnMap& p) { p.asked(1000); p.hidden(); p.asked(3000); }, 3000u, std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
