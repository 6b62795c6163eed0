#include "platform/facilities/opener.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(Opener, AcceptsOnlyWebMailAndTelephoneLinks)
{
    struct Case {
        std::string url;
        bool openable;
    };
    for (const auto& c : std::vector<Case> {
             { "https://example.com/", true },
             { "http://example.com/", true },
             { "HTTPS://example.com/", true },
             { "mailto:a@example.com", true },
             { "tel:+15551234", true },
             { "TeL:+15551234", true },
             { "file:///etc/passwd", false },
             { "javascript:alert(1)", false },
             { "smb://host/share", false },
             { "ftp://example.com/", false },
             { "httpx://example.com/", false },
             { " https://example.com/", false },
             { "-https://example.com/", false },
             { "/tmp/https:", false },
             { "https", false },
             { "", false },
         })
        EXPECT_EQ(is_openable_url(c.url), c.openable) << c.url;
}

TEST(Opener, CommandNamesTheSystemOpener)
{
#if defined(__APPLE__)
    EXPECT_EQ(open_command("https://a.example/"), (std::vector<std::string> { "/usr/bin/open", "--", "https://a.example/" }));
#else
    EXPECT_EQ(open_command("https://a.example/"), (std::vector<std::string> { "xdg-open", "https://a.example/" }));
#endif
}

#if !defined(__APPLE__)

// Puts a stand-in xdg-open first on PATH. It records its arguments and where
// its standard streams lead, and exits with the status in its folder's
// "status" file.
class FakeXdgOpen : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto script = dir / "xdg-open";
        write_file(script,
            "#!/bin/sh\n"
            "dir=$(dirname \"$0\")\n"
            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$dir/arguments\"\n"
            "streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
            "printf '%s\\n' \"$streams\" > \"$dir/streams\"\n"
            "exit $(cat \"$dir/status\")\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        write_file(dir / "status", "0");
    }

    TempDir dir;
    ScopedEnv path { "PATH", dir.path().string() + ":/usr/bin:/bin" };
};

TEST_F(FakeXdgOpen, RunsTheOpenerAndWaits)
{
    SystemOpener opener;
    auto opened = opener.open_url("https://example.com/a b?$(id)&x=`id`");
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_EQ(read_file(dir / "arguments"), "https://example.com/a b?$(id)&x=`id`\n");
    EXPECT_EQ(read_file(dir / "streams"), "/dev/null\n/dev/null\n/dev/null\n");
}

TEST_F(FakeXdgOpen, FailsWhenTheOpenerFails)
{
    write_file(dir / "status", "3");
    SystemOpener opener;
    EXPECT_FALSE(opener.open_url("mailto:a@example.com"));
    EXPECT_TRUE(std::filesystem::exists(dir / "arguments"));
}

TEST_F(FakeXdgOpen, RefusedSchemeStartsNothing)
{
    SystemOpener opener;
    EXPECT_FALSE(opener.open_url("file:///etc/passwd"));
    EXPECT_FALSE(std::filesystem::exists(dir / "arguments"));
}

TEST(Opener, FailsWhenTheOpenerIsMissing)
{
    TempDir empty;
    ScopedEnv path("PATH", empty.path().string());
    SystemOpener opener;
    EXPECT_FALSE(opener.open_url("https://example.com/"));
}

#endif

} // namespace
