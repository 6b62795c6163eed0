/*
 * Exercises flag files, where the mere presence of an entry at a name inside the application's
 * configuration folder means the flag is set. It also checks the companion page address built by
 * buddy_url. flag_path resolves the location, set_flag writes "1" or removes the entry, and
 * flag_exists tests presence. The failures tried here, to resolve, create, write or remove, are
 * swallowed, and the flag is left unset or as it was. FakeAppFixture supplies the fake application
 * and a scratch folder.
 */
#include "buddy_url.h"
#include "constants.h"
#include "flags.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vornik {
namespace {

using FlagFiles = test::FakeAppFixture;
namespace fs = std::filesystem;

TEST_F(FlagFiles, PathIsTheNameInTheConfigurationFolder)
{
    EXPECT_EQ(flag_path(app, "tumo-off"), config_dir / "tumo-off");
    // Once the fake's configuration-folder lookup fails, there is no path at all rather than a
    // relative one.
    app.fail("app_config_dir", "no home folder");
    EXPECT_EQ(flag_path(app, "tumo-off"), std::nullopt);
}

TEST_F(FlagFiles, SettingCreatesTheMissingFolderAndWritesOneByte)
{
    ASSERT_FALSE(fs::exists(config_dir.parent_path()));
    EXPECT_FALSE(flag_exists(app, "tumo-off"));

    // Fixing the umask makes the expected modes below independent of the environment running the
    // tests: 0644 for the file and 0755 for the created folder.
    mode_t previous = ::umask(022);
    set_flag(app, "tumo-off", true);
    ::umask(previous);

    EXPECT_TRUE(flag_exists(app, "tumo-off"));
    EXPECT_EQ(test::read_file(flag("tumo-off")), "1");
    struct stat metadata;
    ASSERT_EQ(::stat(flag("tumo-off").c_str(), &metadata), 0);
    EXPECT_EQ(metadata.st_mode & 0777, 0644u);
    ASSERT_EQ(::stat(config_dir.c_str(), &metadata), 0);
    EXPECT_EQ(metadata.st_mode & 0777, 0755u);
}

TEST_F(FlagFiles, SettingAgainRewritesAndClearingRemoves)
{
    fs::create_directories(config_dir);
    // The longer old content proves that setting truncates the file instead of writing over its
    // first byte.
    test::write_file(flag("autostart-init"), "something longer");
    set_flag(app, "autostart-init", true);
    EXPECT_EQ(test::read_file(flag("autostart-init")), "1");

    set_flag(app, "autostart-init", false);
    EXPECT_FALSE(fs::exists(flag("autostart-init")));
    EXPECT_FALSE(flag_exists(app, "autostart-init"));

    // Clearing a flag that is not set is silent.
    set_flag(app, "autostart-init", false);
    EXPECT_FALSE(flag_exists(app, "autostart-init"));
}

TEST_F(FlagFiles, AnythingAtThePathCounts)
{
    fs::create_directories(config_dir);
    test::write_file(flag("empty"), "");
    test::write_file(flag("other"), "0");
    fs::create_directory(flag("folder"));
    EXPECT_TRUE(flag_exists(app, "empty"));
    EXPECT_TRUE(flag_exists(app, "other"));
    EXPECT_TRUE(flag_exists(app, "folder"));
}

TEST_F(FlagFiles, AFolderAtTheFlagPathCannotBeClearedOrWritten)
{
    // A non-empty folder sits at the flag path. Clearing must not delete it and setting must not
    // replace it, so the flag still counts as set.
    fs::create_directories(flag("tumo-off"));
    test::write_file(flag("tumo-off") / "inside", "keep");

    set_flag(app, "tumo-off", false);
    EXPECT_TRUE(flag_exists(app, "tumo-off"));
    set_flag(app, "tumo-off", true);
    EXPECT_TRUE(fs::is_directory(flag("tumo-off")));
    EXPECT_EQ(test::read_file(flag("tumo-off") / "inside"), "keep");
}

TEST_F(FlagFiles, SymbolicLinksAreFollowed)
{
    fs::create_directories(config_dir);
    fs::create_symlink(scratch.path() / "missing", flag("dangling"));
    test::write_file(scratch.path() / "target", "1");
    fs::create_symlink(scratch.path() / "target", flag("linked"));
    // Presence follows links, so a link to nothing reads as unset while a link to an existing file
    // reads as set.
    EXPECT_FALSE(flag_exists(app, "dangling"));
    EXPECT_TRUE(flag_exists(app, "linked"));
}

TEST_F(FlagFiles, UnresolvableFolderMeansUnsetAndWritesNothing)
{
    app.fail("app_config_dir", "no home folder");
    set_flag(app, "tumo-off", true);
    EXPECT_FALSE(flag_exists(app, "tumo-off"));
    EXPECT_FALSE(fs::exists(config_dir));
    // Clearing with no resolvable folder must also return quietly.
    set_flag(app, "tumo-off", false);
}

TEST_F(FlagFiles, UnwritableFolderLeavesTheFlagUnset)
{
    // The superuser ignores the read-and-execute-only mode, so the write would succeed and the
    // check would prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    fs::create_directories(config_dir);
    fs::permissions(config_dir, fs::perms::owner_read | fs::perms::owner_exec);
    set_flag(app, "tumo-off", true);
    EXPECT_FALSE(flag_exists(app, "tumo-off"));
}

TEST_F(FlagFiles, AFileInPlaceOfTheFolderIsSilent)
{
    fs::create_directories(config_dir.parent_path());
    test::write_file(config_dir, "not a folder");
    set_flag(app, "tumo-off", true);
    EXPECT_FALSE(flag_exists(app, "tumo-off"));
    EXPECT_EQ(test::read_file(config_dir), "not a folder");
}

TEST(BuddyUrl, CompanionPageWithOrWithoutOff)
{
    EXPECT_EQ(buddy_url(false).href(), "https://" + std::string(HOME_HOST) + "/buddy-float");
    // The query is exactly "off=1" when the companion is switched off and absent otherwise. No
    // port is added in either case.
    EXPECT_EQ(buddy_url(true).href(), "https://" + std::string(HOME_HOST) + "/buddy-float?off=1");
    EXPECT_EQ(buddy_url(true).query(), "off=1");
    EXPECT_EQ(buddy_url(false).query(), std::nullopt);
    EXPECT_EQ(buddy_url(false).port(), std::nullopt);
}

TEST(BuddyUrlDeathTest, AnAddressThatDoesNotParseStopsTheProcess)
{
    // A host containing spaces makes the address unparsable. The process then ends with a message
    // starting "buddy url: ", which is matched as a regular expression.
    EXPECT_DEATH(buddy_url_for_host("not a host", false), "^buddy url: ");
}

} // namespace
} // namespace vornik
