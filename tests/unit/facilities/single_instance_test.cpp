#include "platform/facilities/single_instance.h"

#include "temp_dir.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform::single_instance;
using namespace std::string_literals;

namespace {

const std::string replacement = "\xEF\xBF\xBD";

TEST(SingleInstanceSocketPath, ReplacesDotsAndHyphens)
{
    struct Case {
        std::string bundle_id;
        std::string path;
    };
    for (const auto& c : std::vector<Case> {
             { "com.veruzeze.desktop", "/tmp/com_veruzeze_desktop_si.sock" },
             { "org.my-app.x-y", "/tmp/org_my_app_x_y_si.sock" },
             { "plain", "/tmp/plain_si.sock" },
         })
        EXPECT_EQ(socket_path(c.bundle_id), c.path) << c.bundle_id;
}

TEST(SingleInstanceMessage, Encodes)
{
    struct Case {
        std::string working_folder;
        std::vector<std::string> arguments;
        std::string bytes;
    };
    for (const auto& c : std::vector<Case> {
             { "/home/u", { "/opt/app", "--hidden" }, "/home/u\0\0/opt/app\0--hidden"s },
             { "", { "app" }, "\0\0app"s },
             { "/w", { "app", "", "x", "" }, "/w\0\0app\0\0x\0"s },
             { "/w\xff", { "a\xc3" }, "/w" + replacement + "\0\0a"s + replacement },
         })
        EXPECT_EQ(encode_message(c.working_folder, c.arguments), c.bytes);
}

TEST(SingleInstanceMessage, Decodes)
{
    struct Case {
        std::string bytes;
        Message message;
    };
    for (const auto& c : std::vector<Case> {
             { "/home/u\0\0/opt/app\0--hidden"s, { "/home/u", { "/opt/app", "--hidden" } } },
             { "\0\0app"s, { "", { "app" } } },
             { "/w\0\0app\0\0x\0"s, { "/w", { "app", "", "x", "" } } },
             { "/w\0\0\0a"s, { "/w", { "", "a" } } }, // the first pair splits
             { "no pair\0here"s, { "", {} } },
             { "", { "", {} } },
             { "\0\0"s, { "", { "" } } },
             { "\xfe\0\0\xc0\xaf"s, { replacement, { replacement + replacement } } },
         }) {
        Message decoded = decode_message(c.bytes);
        EXPECT_EQ(decoded.working_folder, c.message.working_folder);
        EXPECT_EQ(decoded.arguments, c.message.arguments);
    }
}

TEST(SingleInstanceMessage, InvalidUtf8BecomesReplacementCharacters)
{
    struct Case {
        std::string input;
        std::string output;
    };
    const std::string r = replacement;
    for (const auto& c : std::vector<Case> {
             { "plain €", "plain €" },
             { "\xc0\xaf", r + r }, // overlong
             { "\xed\xa0\x80", r + r + r }, // surrogate
             { "\xe2\x82", r }, // cut short at the end
             { "\xe2\x82x", r + "x" }, // cut short in the middle
             { "\xf4\x90\x80\x80", r + r + r + r }, // above U+10FFFF
             { "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80" },
             { "\x80", r },
         })
        EXPECT_EQ(to_valid_utf8(c.input), c.output);
}

TEST(SingleInstanceMessage, LaunchMessageCarriesThisProcess)
{
    Message message = decode_message(launch_message());
    EXPECT_EQ(message.working_folder, std::filesystem::current_path().string());
    ASSERT_FALSE(message.arguments.empty());
    EXPECT_NE(message.arguments[0].find("facilities_unit_tests"), std::string::npos);
}

// Collects what a listener delivers.
class Inbox {
public:
    MessageCallback callback()
    {
        return [this](Message message) {
            std::lock_guard lock(m_mutex);
            m_messages.push_back(std::move(message));
            m_changed.notify_all();
        };
    }
    std::optional<Message> wait_for(size_t count)
    {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_messages.size() >= count; }))
            return std::nullopt;
        return m_messages[count - 1];
    }
    size_t size()
    {
        std::lock_guard lock(m_mutex);
        return m_messages.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Message> m_messages;
};

// A socket file that nobody listens on, as a crashed instance leaves it.
void make_stale_socket(const std::string& path)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

class SingleInstanceSocket : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = (dir / "app_si.sock").string();
    Inbox inbox;
};

TEST_F(SingleInstanceSocket, SecondLaunchHandsOverToTheListener)
{
    auto listener = Listener::start(path, inbox.callback());
    ASSERT_TRUE(listener) << listener.error().message;

    EXPECT_EQ(hand_over(path, encode_message("/w", { "app", "--x" })), HandOver::Sent);
    EXPECT_EQ(hand_over(path, encode_message("/v", { "app" })), HandOver::Sent);

    auto first = inbox.wait_for(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (Message { "/w", { "app", "--x" } }));
    auto second = inbox.wait_for(2);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, (Message { "/v", { "app" } }));
}

TEST_F(SingleInstanceSocket, NoSocketFileMeansNoInstance)
{
    EXPECT_EQ(hand_over(path, "x"), HandOver::NoInstance);
}

TEST_F(SingleInstanceSocket, StaleSocketIsRemovedAndTheLaunchListens)
{
    make_stale_socket(path);
    ASSERT_TRUE(std::filesystem::exists(path));

    EXPECT_EQ(hand_over(path, "x"), HandOver::NoInstance);
    EXPECT_FALSE(std::filesystem::exists(path));

    auto listener = Listener::start(path, inbox.callback());
    ASSERT_TRUE(listener) << listener.error().message;
    EXPECT_EQ(hand_over(path, encode_message("/w", { "app" })), HandOver::Sent);
    EXPECT_TRUE(inbox.wait_for(1));
}

TEST_F(SingleInstanceSocket, FileThatIsNoSocketIsLeftAlone)
{
    write_file(path, "not a socket");
    EXPECT_EQ(hand_over(path, "x"), HandOver::Failed);
    EXPECT_EQ(read_file(path), "not a socket");
}

TEST_F(SingleInstanceSocket, BindingFailsWhenSomeoneListens)
{
    auto first = Listener::start(path, inbox.callback());
    ASSERT_TRUE(first);
    EXPECT_FALSE(Listener::start(path, inbox.callback()));
}

TEST_F(SingleInstanceSocket, OversizedMessageIsDroppedAndServiceGoesOn)
{
    auto listener = Listener::start(path, inbox.callback());
    ASSERT_TRUE(listener);

    std::string huge = encode_message("/w", { std::string(max_message_size, 'a') });
    EXPECT_EQ(hand_over(path, huge), HandOver::Sent);
    EXPECT_EQ(hand_over(path, encode_message("/w", { "small" })), HandOver::Sent);

    auto first = inbox.wait_for(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->arguments, std::vector<std::string> { "small" });
    EXPECT_EQ(inbox.size(), 1u);
}

constexpr uid_t nobody = 65534;

TEST_F(SingleInstanceSocket, SocketOfAnotherUserIsNotTrusted)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";

    // A stale one would otherwise be removed; a live one would get our message.
    make_stale_socket(path);
    ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
    EXPECT_EQ(hand_over(path, "x"), HandOver::Failed);
    EXPECT_TRUE(std::filesystem::exists(path));

    std::filesystem::remove(path);
    auto listener = Listener::start(path, inbox.callback());
    ASSERT_TRUE(listener);
    ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
    EXPECT_EQ(hand_over(path, encode_message("/w", { "app" })), HandOver::Failed);
    EXPECT_EQ(inbox.size(), 0u);
}

TEST_F(SingleInstanceSocket, PeerOfAnotherUserIsClosedUnread)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a peer as another user";

    auto listener = Listener::start(path, inbox.callback());
    ASSERT_TRUE(listener);
    // Let the other user reach the socket at all, so that only the
    // listener's own check stands in the way.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    std::filesystem::permissions(path, std::filesystem::perms::all);

    std::string forged = encode_message("/evil", { "app" });
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(2);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(3);
        // The listener may already have closed the connection: sending may fail.
        (void)::send(fd, forged.data(), forged.size(), MSG_NOSIGNAL);
        ::close(fd);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the other user's peer could not connect";

    EXPECT_EQ(hand_over(path, encode_message("/mine", { "app" })), HandOver::Sent);
    auto first = inbox.wait_for(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->working_folder, "/mine");
    EXPECT_EQ(inbox.size(), 1u);
}

} // namespace
