/*
 * Tests app_config_dir_for, which gives an app's config folder: an absolute config home joined
 * with the identifier, or else home/.config joined with it. The result is empty when no home is
 * usable, and when the identifier is empty, a dot entry, or contains a slash.
 */
#include "config_dir.h"

#include <gtest/gtest.h>

namespace {

using platform::app_config_dir_for;

TEST(AppConfigDir, PrefersAnAbsoluteXdgConfigHome)
{
    auto folder = app_config_dir_for("com.example.app", "/cfg", "/home/u");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder.value(), "/cfg/com.example.app");
}

TEST(AppConfigDir, FallsBackToDotConfigUnderHome)
{
    // An unset, empty or relative config home each count as absent.
    for (std::optional<std::string_view> xdg : { std::optional<std::string_view>(), std::optional<std::string_view>(""), std::optional<std::string_view>("relative/cfg") }) {
        auto folder = app_config_dir_for("com.example.app", xdg, "/home/u");
        ASSERT_TRUE(folder);
        EXPECT_EQ(folder.value(), "/home/u/.config/com.example.app");
    }
}

TEST(AppConfigDir, FailsWithoutAHome)
{
    EXPECT_FALSE(app_config_dir_for("com.example.app", std::nullopt, std::nullopt));
    EXPECT_FALSE(app_config_dir_for("com.example.app", "relative", ""));
}

TEST(AppConfigDir, RefusesIdentifiersThatLeaveTheFolder)
{
    for (std::string_view id : { "", ".", "..", "a/b", "../x" })
        EXPECT_FALSE(app_config_dir_for(id, "/cfg", "/home/u")) << id;
}

} // namespace
