#include "platform/facilities/opener.h"

#include "temp_dir.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>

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

// Collects what became of each opened link, on whichever thread it comes.
class Outcomes {
public:
    OpenFinished callback()
    {
        return [state = m_state](Result<void> outcome) {
            std::lock_guard lock(state->mutex);
            state->outcomes.push_back(outcome ? std::string() : outcome.error().message);
            state->changed.notify_all();
        };
    }
    // The failure text of the `count`th outcome ("" for success), or nullopt
    // when it has not come within the time.
    std::optional<std::string> wait_for(size_t count, std::chrono::milliseconds time = std::chrono::seconds(10))
    {
        std::unique_lock lock(m_state->mutex);
        if (!m_state->changed.wait_for(lock, time, [&] { return m_state->outcomes.size() >= count; }))
            return std::nullopt;
        return m_state->outcomes[count - 1];
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::string> outcomes;
    };
    // Shared with callbacks that may outlive the test.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

#if !defined(__APPLE__)

// Puts a stand-in xdg-open first on PATH. It records its arguments and where
// its standard streams lead, waits until its folder holds a "release" file
// when there is a "hold" file, and exits with the status in its folder's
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
            "if [ -e \"$dir/hold\" ]; then while [ ! -e \"$dir/release\" ]; do sleep 0.05; done; fi\n"
            "exit $(cat \"$dir/status\")\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        write_file(dir / "status", "0");
    }

    TempDir dir;
    ScopedEnv path { "PATH", dir.path().string() + ":/usr/bin:/bin" };
    Outcomes outcomes;
};

TEST_F(FakeXdgOpen, RunsTheOpenerWithoutAShell)
{
    SystemOpener opener(outcomes.callback());
    auto opened = opener.open_url("https://example.com/a b?$(id)&x=`id`");
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_EQ(outcomes.wait_for(1), "");
    EXPECT_EQ(read_file(dir / "arguments"), "https://example.com/a b?$(id)&x=`id`\n");
    EXPECT_EQ(read_file(dir / "streams"), "/dev/null\n/dev/null\n/dev/null\n");
}

// A browser run in the foreground by the opener must not hold the caller,
// which is the main thread.
TEST_F(FakeXdgOpen, ReturnsWhileTheOpenerRuns)
{
    write_file(dir / "hold", "");
    SystemOpener opener(outcomes.callback());
    ASSERT_TRUE(opener.open_url("https://example.com/"));
    ASSERT_TRUE(opener.open_url("https://example.org/"));
    EXPECT_EQ(outcomes.wait_for(1, std::chrono::milliseconds(300)), std::nullopt) << "finished while still running";

    write_file(dir / "release", "");
    EXPECT_EQ(outcomes.wait_for(1), "");
    EXPECT_EQ(outcomes.wait_for(2), "");
}

TEST_F(FakeXdgOpen, FailureStatusIsReported)
{
    struct Case {
        std::string status;
        std::string failure;
    };
    size_t count = 0;
    for (const auto& c : std::vector<Case> {
             { "0", "" },
             { "1", "xdg-open exited with status 1" },
             { "3", "xdg-open exited with status 3" },
         }) {
        write_file(dir / "status", c.status);
        SystemOpener opener(outcomes.callback());
        // Starting succeeds; the exit status comes later.
        EXPECT_TRUE(opener.open_url("mailto:a@example.com")) << c.status;
        EXPECT_EQ(outcomes.wait_for(++count), c.failure) << c.status;
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "arguments"));
}

TEST_F(FakeXdgOpen, RefusedSchemeStartsNothing)
{
    SystemOpener opener(outcomes.callback());
    EXPECT_FALSE(opener.open_url("file:///etc/passwd"));
    EXPECT_FALSE(std::filesystem::exists(dir / "arguments"));
    EXPECT_EQ(outcomes.wait_for(1, std::chrono::milliseconds(100)), std::nullopt) << "a refusal is no failure of the opener";
}

TEST(Opener, FailsWhenTheOpenerIsMissing)
{
    TempDir empty;
    ScopedEnv path("PATH", empty.path().string());
    Outcomes outcomes;
    SystemOpener opener(outcomes.callback());
    auto opened = opener.open_url("https://example.com/");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().message, "cannot start xdg-open: No such file or directory");
    EXPECT_EQ(outcomes.wait_for(1), opened.error().message);
}

// Every caller drops the error, so the log is where a failure shows.
TEST(Opener, FailureIsOneLineOnStandardError)
{
    testing::internal::CaptureStderr();
    log_open_failure({});
    log_open_failure(make_error("xdg-open exited with status 4"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "link opening: xdg-open exited with status 4\n");
}

#endif

} // namespace
