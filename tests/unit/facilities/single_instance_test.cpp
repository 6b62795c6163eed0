/*
 * Checks the single-instance facility over a real Unix socket. It covers how socket_path picks a
 * socket location from a bundle id and a runtime folder, and how launch messages are encoded,
 * decoded and made valid UTF-8. It also covers how Listener and hand_over behave together. Socket
 * tests share the SingleInstanceSocket fixture: its TempDir holds the socket path, and its Inbox
 * collects the messages the listener's thread delivers. A launch is played either with hand_over
 * or with raw socket calls, and hand_over can report Sent only once a listener has been started on
 * the path. Cases that must give a file or process to another user run only as root and are
 * skipped otherwise.
 */
#include "platform/facilities/single_instance.h"

#include "temp_dir.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace platform::single_instance;
using namespace std::string_literals;

namespace {

// Expected output for each rejected byte or sequence; the encoding, decoding and UTF-8 cases build
// their expectations from it.
const std::string replacement = "\xEF\xBF\xBD";

TEST(SingleInstanceSocketPath, ReplacesDotsAndHyphens)
{
    struct Case {
        std::string bundle_id;
        std::string path;
    };
    // Each dot and hyphen becomes an underscore and "_si.sock" is appended; with no runtime folder
    // (nullptr) the socket goes in /tmp, e.g. "org.my-app.x-y" gives
    // "/tmp/org_my_app_x_y_si.sock".
    for (const auto& c : std::vector<Case> {
             { "com.veruzeze.desktop", "/tmp/com_veruzeze_desktop_si.sock" },
             { "org.my-app.x-y", "/tmp/org_my_app_x_y_si.sock" },
             { "plain", "/tmp/plain_si.sock" },
         })
        EXPECT_EQ(socket_path(c.bundle_id, nullptr), c.path) << c.bundle_id;
}

// Owner and group id handed to chown for files that must belong to another user; it is only used
// when the test runs as root.
constexpr uid_t nobody = 65534;

// The runtime folder holds the socket only where no other user can reach it;
// anything else falls back to the shared /tmp.
TEST(SingleInstanceSocketPath, PrivateRuntimeFolderHoldsTheSocket)
{
    const std::string name = "com_veruzeze_desktop_si.sock";
    const std::string shared = "/tmp/" + name;
    TempDir dir;
    // Creates the folder and any parents under the temp dir, then sets exactly the given mode, so
    // that each case below tests one permission pattern.
    auto folder = [&](const std::string& relative, std::filesystem::perms mode) {
        auto path = dir / relative;
        std::filesystem::create_directories(path);
        std::filesystem::permissions(path, mode);
        return path.string();
    };
    using std::filesystem::perms;
    const perms owner = perms::owner_all;

    struct Case {
        std::string what;
        std::optional<std::string> runtime_dir;
        std::string expected; // "" for the runtime folder's own path
        // Marks cases whose setup needs chown to another owner; without root they are skipped, not
        // failed.
        bool needs_root = false;
    };
    std::string private_dir = folder("run", owner);
    std::string file = (dir / "file").string();
    write_file(file, "");
    // The case through this link expects the link's own path in the result, not the resolved
    // private folder.
    std::filesystem::create_directory_symlink(private_dir, dir / "link");
    std::string other_user = folder("other", owner);
    // Only root can hand the folder to another owner; otherwise it stays the test user's, and its
    // case is skipped below.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(other_user.c_str(), nobody, nobody), 0);
    }
    // The longest socket address is 107 bytes and a zero.
    std::string long_dir = private_dir;
    // Appends "/d" until folder, slash and the 28-byte socket name reach 108 bytes. For example,
    // if long_dir ends at 79 bytes, its socket path is 79 + 1 + 28 = 108 bytes, one past the
    // limit. Two bytes shorter, longest_fitting gives 106 bytes and fits.
    while (long_dir.size() + 1 + name.size() < 108)
        long_dir += "/d";
    std::string longest_fitting = long_dir.substr(0, long_dir.size() - 2);
    // folder() takes a path relative to dir, so dir and its slash are cut off; the "/d" levels in
    // between get the default mode from create_directories.
    folder(long_dir.substr(dir.path().string().size() + 1), owner);
    // Narrowing longest_fitting to owner-only makes its length the only thing that decides its
    // case.
    std::filesystem::permissions(longest_fitting, owner);

    // Only an absolute, existing directory of this user that the owner may write, with no group or
    // other bits, and short enough for the address, holds the socket. Doubled trailing slashes
    // collapse to one.
    for (const auto& c : std::vector<Case> {
             { "unset", std::nullopt, shared },
             { "empty", "", shared },
             { "relative", "run", shared },
             { "missing", (dir / "missing").string(), shared },
             { "a file", file, shared },
             { "owner only", private_dir, private_dir + "/" + name },
             { "trailing slash", private_dir + "//", private_dir + "/" + name },
             { "through a symbolic link", (dir / "link").string(), (dir / "link").string() + "/" + name },
             { "group may search", folder("g-x", owner | perms::group_exec), shared },
             { "group may read", folder("g-rx", owner | perms::group_read | perms::group_exec), shared },
             { "others may search", folder("o-x", owner | perms::others_exec), shared },
             { "open to all", folder("all", perms::all), shared },
             { "sticky and open to all", folder("sticky", perms::all | perms::sticky_bit), shared },
             { "owner may not write", folder("r-x", perms::owner_read | perms::owner_exec), shared },
             { "owned by another user", other_user, shared, true },
             { "longest that fits", longest_fitting, longest_fitting + "/" + name },
             { "too long for a socket address", long_dir, shared },
         }) {
        if (c.needs_root && ::geteuid() != 0)
            continue;
        // An unset case passes nullptr; the "empty" case passes a real empty string and must still
        // fall back.
        EXPECT_EQ(socket_path("com.veruzeze.desktop", c.runtime_dir ? c.runtime_dir->c_str() : nullptr), c.expected) << c.what;
    }
    // Let the clean-up into the read-only folder again.
    std::filesystem::permissions(dir / "r-x", owner);
}

TEST(SingleInstanceSocketPath, FollowsTheEnvironment)
{
    TempDir dir;
    // Restores the variable's old value, or its absence, when the test ends, even after the
    // unsetenv below.
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().string());
    // mkdtemp creates the folder owner-only, so it qualifies as a private runtime folder.
    EXPECT_EQ(socket_path_from_environment("a.b"), dir.path().string() + "/a_b_si.sock");
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(socket_path_from_environment("a.b"), "/tmp/a_b_si.sock");
}

TEST(SingleInstanceMessage, Encodes)
{
    struct Case {
        std::string working_folder;
        std::vector<std::string> arguments;
        std::string bytes;
    };
    // The working folder comes first, then two zero bytes, then the arguments joined by one zero
    // each, with nothing after the last. So {"app", "", "x", ""} ends in "x\0". Invalid UTF-8 in
    // any part is replaced before joining.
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
    // The input splits at the first pair of zero bytes. Without a pair, the whole input is
    // dropped: folder empty, no arguments. "\0\0" alone yields one empty argument, while "" yields
    // none. In "/w\0\0\0a" the third zero separates an empty argument from "a".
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
    // Each byte that cannot start or continue a valid sequence gives its own replacement: three
    // for the surrogate, four above the maximum. A valid start cut short gives only one.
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
    // launch_message encodes this process's current folder and arguments, so argv[0], the test
    // binary's path, must appear first.
    Message message = decode_message(launch_message());
    EXPECT_EQ(message.working_folder, std::filesystem::current_path().string());
    ASSERT_FALSE(message.arguments.empty());
    EXPECT_NE(message.arguments[0].find("facilities_unit_tests"), std::string::npos);
}

// Collects what a listener delivers.
class Inbox {
public:
    // The callback runs on the listener's thread and captures this, so the Inbox must outlive the
    // listener; in the tests each listener is a local of the test body and ends before the
    // fixture.
    MessageCallback callback()
    {
        return [this](Message message) {
            std::lock_guard lock(m_mutex);
            m_messages.push_back(std::move(message));
            m_changed.notify_all();
        };
    }
    // Waits up to ten seconds for at least count messages and returns the count-th, counting from
    // one; nullopt means the time ran out.
    std::optional<Message> wait_for(size_t count)
    {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_messages.size() >= count; }))
            return std::nullopt;
        // Returns a copy, so later deliveries that grow the vector leave the caller's message
        // intact.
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
    // Binding creates the socket file; closing without listening or unlinking leaves a file that
    // refuses every connection.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The last byte of sun_path stays zero from the brace initialisation, since strncpy copies at
    // most one less.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

class SingleInstanceSocket : public ::testing::Test {
protected:
    TempDir dir;
    // Each test gets a fresh folder, so no socket from another test can answer on this path.
    std::string path = (dir / "app_si.sock").string();
    Inbox inbox;
};

TEST_F(SingleInstanceSocket, SecondLaunchHandsOverToTheListener)
{
    auto listener = Listener::start(path, inbox.callback());
    ASSERT_TRUE(listener) << listener.error().message;

    // hand_over connects, sends the bytes and closes; messages arrive in the order they were sent.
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

    // A socket file nobody answers on is removed, and the launch reports that there is no
    // instance, leaving the path free for its own listener.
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
    // A path that is not a socket makes hand_over give up without touching the file.
    EXPECT_EQ(hand_over(path, "x"), HandOver::Failed);
    EXPECT_EQ(read_file(path), "not a socket");
}

TEST_F(SingleInstanceSocket, BindingFailsWhenSomeoneListens)
{
    auto first = Listener::start(path, inbox.callback());
    ASSERT_TRUE(first);
    // A second listener on a live path fails to start instead of taking the path over.
    EXPECT_FALSE(Listener::start(path, inbox.callback()));
}

// Connects to the socket as a launch would, but leaves writing and closing
// to the test.
int connect_to(const std::string& path)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // Returns -1 when nobody accepts, after closing the socket, so callers check for a negative
    // value before using it.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whatever a peer of this user does, its connection counts as a launch
// handed over: contents that are too large, cut short or never come are
// dropped, and the next launch is served all the same.
TEST_F(SingleInstanceSocket, EveryPeerOfThisUserIsHandedOver)
{
    using namespace std::chrono;
    // Time a single connection may take before the listener gives up on it and moves on.
    constexpr milliseconds deadline { 1000 };
    auto listener = Listener::start(path, inbox.callback(), deadline);
    ASSERT_TRUE(listener) << listener.error().message;

    // "/w" (2 bytes) plus the two zeros (2) plus an argument of max_message_size - 4 bytes makes
    // the message exactly max_message_size long.
    const std::string at_limit = encode_message("/w", { std::string(max_message_size - 4, 'a') });
    ASSERT_EQ(at_limit.size(), max_message_size);
    enum class Peer {
        SendsAndCloses, // as hand_over() does
        ClosesWithoutWriting,
        WritesAndStaysOpen, // nothing ends the stream but the deadline
    };
    struct Case {
        std::string what;
        Peer peer;
        std::string bytes;
        Message expected;
    };
    // A default Message, with empty folder and no arguments, is what a dropped connection delivers
    // to the callback.
    const Message nothing;
    // Running count of delivered messages, since the inbox is never cleared; each case adds two.
    size_t received = 0;
    for (const auto& c : std::vector<Case> {
             { "a whole message", Peer::SendsAndCloses, encode_message("/w", { "app", "--x" }), { "/w", { "app", "--x" } } },
             { "exactly at the size limit", Peer::SendsAndCloses, at_limit, decode_message(at_limit) },
             { "one byte over the limit", Peer::SendsAndCloses, at_limit + "b", nothing },
             { "four times the limit", Peer::SendsAndCloses, encode_message("/w", { std::string(4 * max_message_size, 'a') }), nothing },
             { "nothing at all", Peer::ClosesWithoutWriting, "", nothing },
             { "silent and never closing", Peer::WritesAndStaysOpen, "", nothing },
             { "half a message, never closing", Peer::WritesAndStaysOpen, "/w\0\0ap"s, nothing },
         }) {
        SCOPED_TRACE(c.what);
        auto connected = steady_clock::now();
        int held = -1;
        switch (c.peer) {
        case Peer::SendsAndCloses:
            EXPECT_EQ(hand_over(path, c.bytes), HandOver::Sent);
            break;
        case Peer::ClosesWithoutWriting:
            ::close(connect_to(path));
            break;
        case Peer::WritesAndStaysOpen:
            held = connect_to(path);
            ASSERT_GE(held, 0);
            // MSG_NOSIGNAL turns a write to a closed socket into an error return instead of a
            // SIGPIPE that would end the test process.
            ASSERT_EQ(::send(held, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.bytes.size()));
            break;
        }
        // The next launch knocks while the peer may still hold the listener.
        EXPECT_EQ(hand_over(path, encode_message("/next", { "app" })), HandOver::Sent);

        // The peer's entry comes before the next launch's, which connected later; for a held
        // connection it comes only after the deadline has passed.
        auto first = inbox.wait_for(++received);
        ASSERT_TRUE(first) << "the peer's connection was not handed over";
        EXPECT_EQ(*first, c.expected);
        if (held >= 0) {
            EXPECT_GE(steady_clock::now() - connected, deadline) << "cut before the deadline";
            ::close(held);
        }
        auto next = inbox.wait_for(++received);
        ASSERT_TRUE(next) << "the next launch was not served";
        EXPECT_EQ(*next, (Message { "/next", { "app" } }));
    }
}

TEST_F(SingleInstanceSocket, StoppingDoesNotWaitForASilentPeer)
{
    using namespace std::chrono;
    // A deadline far beyond the ten-second bound below, so stopping cannot merely wait it out.
    auto listener = Listener::start(path, inbox.callback(), seconds(30));
    ASSERT_TRUE(listener);
    int silent = connect_to(path);
    ASSERT_GE(silent, 0);
    // Make sure the listener is inside that connection before stopping it.
    std::this_thread::sleep_for(milliseconds(100));

    auto stopping = steady_clock::now();
    // Destroying the listener must end its thread promptly, even mid-connection, and the
    // unfinished connection must deliver nothing.
    listener.value().reset();
    EXPECT_LT(steady_clock::now() - stopping, seconds(10));
    EXPECT_EQ(inbox.size(), 0u);
    ::close(silent);
}

TEST_F(SingleInstanceSocket, SocketOfAnotherUserIsNotTrusted)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";

    // A stale one would otherwise be removed; a live one would get our message.
    make_stale_socket(path);
    // Once another user owns the stale socket, hand_over neither removes it nor connects, and
    // reports Failed.
    ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
    EXPECT_EQ(hand_over(path, "x"), HandOver::Failed);
    EXPECT_TRUE(std::filesystem::exists(path));

    std::filesystem::remove(path);
    auto listener = Listener::start(path, inbox.callback());
    ASSERT_TRUE(listener);
    // The listener's own socket, given to another user, is refused just the same, and nothing
    // reaches the inbox.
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
    // The child drops to the other user's group before its user, since after setuid it could no
    // longer change group. Exit codes 2 and 3 tell the parent which step failed.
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
    // Exit status 0 proves the other user did connect, so the single message below shows its
    // connection was closed without delivering even an empty message.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the other user's peer could not connect";

    EXPECT_EQ(hand_over(path, encode_message("/mine", { "app" })), HandOver::Sent);
    auto first = inbox.wait_for(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->working_folder, "/mine");
    EXPECT_EQ(inbox.size(), 1u);
}

// This process's descriptor table, filled up to a lowered limit for as long
// as the object lives; both are given back at the end, whatever happens.
class FullDescriptorTable {
public:
    // Lowers the soft limit to at most 256 so the table fills quickly, then opens /dev/null until
    // open fails. The table counts as full only if that failure is EMFILE.
    FullDescriptorTable()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, 256);
        m_lowered = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            m_held.push_back(fd);
        m_full = errno == EMFILE;
    }
    // Closes the held descriptors before raising the limit back, and restores the limit only if
    // lowering it succeeded.
    ~FullDescriptorTable()
    {
        for (int fd : m_held)
            ::close(fd);
        if (m_lowered)
            ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    bool full() const { return m_full; }

private:
    rlimit m_saved {};
    bool m_lowered { false };
    bool m_full { false };
    std::vector<int> m_held;
};

// /proc/self/task holds one entry per thread of this process, named by thread id.
std::set<std::string> thread_ids()
{
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(entry.path().filename().string());
    return ids;
}

// CPU time (user and system) a thread has used so far, read through its
// stat file opened beforehand, so that reading takes no new descriptor.
std::optional<std::chrono::milliseconds> thread_cpu_time(int stat_fd)
{
    char buffer[1024];
    // pread at offset 0 rereads the file from its start through the same descriptor each call,
    // leaving one byte of the buffer spare.
    ssize_t got = ::pread(stat_fd, buffer, sizeof buffer - 1, 0);
    if (got <= 0)
        return std::nullopt;
    std::string_view text(buffer, static_cast<size_t>(got));
    // The command name may hold anything, but ends at the last ")". After
    // it come the state (the 3rd field), then utime and stime (14th, 15th).
    size_t name_end = text.rfind(')');
    if (name_end == std::string_view::npos)
        return std::nullopt;
    std::istringstream fields { std::string(text.substr(name_end + 1)) };
    std::vector<std::string> after_name { std::istream_iterator<std::string>(fields), {} };
    // After the name, the state (field 3) is index 0, so utime (field 14) is index 11 and stime
    // (field 15) is index 12; thirteen fields are needed.
    if (after_name.size() < 13)
        return std::nullopt;
    long long ticks = std::stoll(after_name[11]) + std::stoll(after_name[12]);
    // Converts clock ticks to milliseconds, e.g. 150 ticks at 100 ticks per second gives 1500 ms.
    return std::chrono::milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
}

// With no descriptor left, accepting fails while the waiting connection
// keeps the socket readable. The listener waits instead of spinning, and
// serves the launch once descriptors are free again.
TEST_F(SingleInstanceSocket, OutOfDescriptorsTheListenerWaitsAndThenServes)
{
    using namespace std::chrono;
    auto before = thread_ids();
    auto listener = Listener::start(path, inbox.callback());
    ASSERT_TRUE(listener) << listener.error().message;
    std::vector<std::string> started;
    for (const auto& id : thread_ids()) {
        if (!before.count(id))
            started.push_back(id);
    }
    // Exactly one thread must appear with the listener; it is the one whose CPU time is measured.
    ASSERT_EQ(started.size(), 1u) << "the listener's thread";
    // Opened before the table fills, because thread_cpu_time must read without taking a new
    // descriptor.
    int stat_fd = ::open(("/proc/self/task/" + started[0] + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(stat_fd, 0);
    // The launch's socket exists before the table fills; connecting takes
    // no descriptor of this process, accepting does.
    int launch = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(launch, 0);
    const std::string message = encode_message("/w", { "app" });

    {
        FullDescriptorTable table;
        // If the table is not full, the test stops here, and the table's destructor still gives
        // back descriptors and limit.
        ASSERT_TRUE(table.full());
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // Connecting succeeds while the table is full because the connection waits in the
        // listener's backlog; shutting down the write side ends the stream so the listener sees
        // the whole message once it accepts.
        ASSERT_EQ(::connect(launch, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::send(launch, message.data(), message.size(), MSG_NOSIGNAL), static_cast<ssize_t>(message.size()));
        ::shutdown(launch, SHUT_WR);

        // Not a timing test: the thread's CPU use over a stretch of wall time,
        // against a bound that a waiting thread stays far below and a
        // spinning one far above.
        auto cpu_before = thread_cpu_time(stat_fd);
        auto wall_before = steady_clock::now();
        std::this_thread::sleep_for(seconds(1));
        auto cpu_after = thread_cpu_time(stat_fd);
        auto wall = duration_cast<milliseconds>(steady_clock::now() - wall_before);
        ASSERT_TRUE(cpu_before && cpu_after);
        auto cpu = *cpu_after - *cpu_before;
        // With about 1000 ms of wall time, the thread may use under 200 ms of CPU.
        EXPECT_LT(cpu * 5, wall) << "the listener used " << cpu.count() << " ms of CPU in " << wall.count() << " ms while out of descriptors";
        EXPECT_EQ(inbox.size(), 0u) << "served without a descriptor";
    }

    // The table's destructor has freed descriptors, so the listener can now accept the launch that
    // waited.
    auto served = inbox.wait_for(1);
    ASSERT_TRUE(served) << "the waiting launch was not served once descriptors were free";
    EXPECT_EQ(*served, (Message { "/w", { "app" } }));
    ::close(launch);
    ::close(stat_fd);

    // And the listener goes on serving as before.
    EXPECT_EQ(hand_over(path, encode_message("/next", { "app" })), HandOver::Sent);
    auto next = inbox.wait_for(2);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->working_folder, "/next");
}

} // namespace
