/*
 * Checks two things. has_hidden_argument reports whether any argument equals "--hidden" byte for
 * byte, the first argument included. process_arguments returns a list whose first entry names the
 * running test binary.
 */
#include "arguments.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vornik {
namespace {

using namespace std::string_literals;

TEST(HiddenArgument, OnlyTheExactWordCounts)
{
    struct Case {
        std::vector<std::string> arguments;
        bool hidden;
    };
    // Matching is exact and case-sensitive. Prefixes, a single dash, a leading space, an "=1"
    // suffix and a trailing NUL byte all fail; the s literal keeps the NUL, making a nine-byte
    // string. Stray high bytes in other arguments do not stop a match.
    for (auto& [arguments, hidden] : std::vector<Case> {
             { { }, false },
             { { "/usr/bin/vornik" }, false },
             { { "/usr/bin/vornik", "--hidden" }, true },
             { { "--hidden" }, true },
             { { "/usr/bin/vornik", "--hidden", "x", "y" }, true },
             { { "/usr/bin/vornik", "x", "y", "--hidden" }, true },
             { { "/usr/bin/vornik", "--HIDDEN" }, false },
             { { "/usr/bin/vornik", "-hidden" }, false },
             { { "/usr/bin/vornik", "--hidden=1" }, false },
             { { "/usr/bin/vornik", " --hidden" }, false },
             { { "/usr/bin/vornik", "--hidden\0"s }, false },
             { { "/usr/bin/vornik", "\xFF\xFE"s, "--hid\x80"s }, false },
             { { "/usr/bin/vornik", "\xFF\xFE"s, "--hidden" }, true },
         }) {
        EXPECT_EQ(has_hidden_argument(arguments), hidden) << ::testing::PrintToString(arguments);
    }
}

TEST(HiddenArgument, ProcessArgumentsStartWithTheProgram)
{
    auto arguments = process_arguments();
    ASSERT_FALSE(arguments.empty());
    EXPECT_NE(arguments[0].find("shell_unit_tests"), std::string::npos);
}

} // namespace
} // namespace vornik
