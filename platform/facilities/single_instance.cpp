#include "platform/facilities/single_instance.h"

#include "atomic_file.h"
#include "utf8.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#if defined(__APPLE__)
#include <crt_externs.h>
#include <sys/ucred.h>
#endif

namespace platform::single_instance {

std::string socket_file_name(std::string_view bundle_id)
{
    std::string name;
    for (char c : bundle_id)
        name.push_back(c == '.' || c == '-' ? '_' : c);
    name += "_si.sock";
    return name;
}

bool is_private_runtime_dir(const std::string& folder)
{
    // A relative path would depend on the working folder, which differs
    // between launches.
    if (folder.empty() || folder[0] != '/')
        return false;
    struct stat status;
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    // Any access for group or others would let another user take the name
    // or reach our listener, which is what a per-user place must rule out.
    return status.st_uid == ::geteuid() && (status.st_mode & 0777) == 0700;
}

static bool fits_socket_address(const std::string& path)
{
    return path.size() < sizeof(sockaddr_un::sun_path);
}

std::string socket_path(std::string_view bundle_id, const char* runtime_dir)
{
    std::string name = socket_file_name(bundle_id);
    if (runtime_dir && is_private_runtime_dir(runtime_dir)) {
        std::string folder = runtime_dir;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        std::string path = folder == "/" ? "/" + name : folder + "/" + name;
        if (fits_socket_address(path))
            return path;
    }
    return "/tmp/" + name;
}

std::string socket_path_from_environment(std::string_view bundle_id)
{
    return socket_path(bundle_id, std::getenv("XDG_RUNTIME_DIR"));
}

std::string to_valid_utf8(std::string_view text)
{
    return replace_invalid_utf8(text);
}

std::string encode_message(std::string_view working_folder, const std::vector<std::string>& arguments)
{
    std::string message = replace_invalid_utf8(working_folder);
    message.append(2, '\0');
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i)
            message.push_back('\0');
        message += replace_invalid_utf8(arguments[i]);
    }
    return message;
}

Message decode_message(std::string_view bytes)
{
    // Invalid sequences never contain a zero byte, so replacing them first
    // leaves every separator where it was.
    std::string text = replace_invalid_utf8(bytes);
    Message message;
    size_t pair = text.find(std::string_view("\0\0", 2));
    if (pair == std::string::npos)
        return message;
    message.working_folder = text.substr(0, pair);
    std::string_view rest = std::string_view(text).substr(pair + 2);
    for (;;) {
        size_t zero = rest.find('\0');
        message.arguments.emplace_back(rest.substr(0, zero));
        if (zero == std::string_view::npos)
            break;
        rest.remove_prefix(zero + 1);
    }
    return message;
}

static std::string working_folder()
{
    std::string buffer(4096, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size())) {
            buffer.resize(std::strlen(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

static std::vector<std::string> process_arguments()
{
    std::vector<std::string> arguments;
#if defined(__APPLE__)
    int argc = *_NSGetArgc();
    char** argv = *_NSGetArgv();
    for (int i = 0; i < argc; ++i)
        arguments.emplace_back(argv[i]);
#else
    // Every argument ends with a zero byte, an empty one included.
    auto cmdline = read_small_file("/proc/self/cmdline", 64u << 20);
    if (!cmdline)
        return arguments;
    std::string_view rest = cmdline.value();
    while (!rest.empty()) {
        size_t zero = rest.find('\0');
        arguments.emplace_back(rest.substr(0, zero));
        if (zero == std::string_view::npos)
            break;
        rest.remove_prefix(zero + 1);
    }
#endif
    return arguments;
}

std::string launch_message()
{
    return encode_message(working_folder(), process_arguments());
}

static bool make_address(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

static bool set_close_on_exec(int fd)
{
    return ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

// The user id of the process at the other end of a connected socket.
static bool peer_uid(int fd, uid_t& uid)
{
#if defined(__APPLE__)
    gid_t gid;
    return ::getpeereid(fd, &uid, &gid) == 0;
#else
    ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return false;
    uid = credentials.uid;
    return true;
#endif
}

static bool send_all(int fd, std::string_view bytes, int& error)
{
#if defined(MSG_NOSIGNAL)
    constexpr int flags = MSG_NOSIGNAL;
#else
    constexpr int flags = 0;
#endif
    while (!bytes.empty()) {
        ssize_t sent = ::send(fd, bytes.data(), bytes.size(), flags);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

HandOver hand_over(const std::string& path, std::string_view message)
{
    sockaddr_un address;
    if (!make_address(path, address))
        return HandOver::Failed;

    // Trust only a socket that this user made: anyone can put a file in /tmp,
    // and a stranger's listener must neither receive our arguments nor make
    // us exit.
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
        return errno == ENOENT ? HandOver::NoInstance : HandOver::Failed;
    if (!S_ISSOCK(status.st_mode) || status.st_uid != ::geteuid())
        return HandOver::Failed;

    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return HandOver::Failed;
    set_close_on_exec(fd);
#if defined(SO_NOSIGPIPE)
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif

    auto no_instance = [&](int error) {
        ::close(fd);
        if (error == ENOENT)
            return HandOver::NoInstance;
        if (error == ECONNREFUSED) {
            // Left behind by an instance that ended; it is ours (checked above).
            ::unlink(path.c_str());
            return HandOver::NoInstance;
        }
        return HandOver::Failed;
    };

    int result;
    do
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (result != 0 && errno == EINTR);
    if (result != 0)
        return no_instance(errno);

    uid_t uid;
    if (!peer_uid(fd, uid) || uid != ::geteuid()) {
        ::close(fd);
        return HandOver::Failed;
    }

    int error = 0;
    if (!send_all(fd, message, error))
        return no_instance(error);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
    return HandOver::Sent;
}

struct Listener::Impl {
    int listen_fd { -1 };
    int wake_read { -1 };
    int wake_write { -1 };
    MessageCallback callback;
    std::chrono::milliseconds read_deadline { default_read_deadline };
    std::thread thread;

    using Clock = std::chrono::steady_clock;

    ~Impl()
    {
        for (int fd : { listen_fd, wake_read, wake_write }) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    enum class Wait {
        Readable,
        TimedOut,
        Stopping,
    };

    // Waits until `fd` is readable, the deadline passes (if there is one) or
    // the listener is stopping.
    Wait wait_readable(int fd, std::optional<Clock::time_point> deadline)
    {
        for (;;) {
            int timeout = -1;
            if (deadline) {
                auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
                timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
            }
            pollfd fds[2] = { { fd, POLLIN, 0 }, { wake_read, POLLIN, 0 } };
            int ready = ::poll(fds, 2, timeout);
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                return Wait::Stopping;
            }
            if (fds[1].revents)
                return Wait::Stopping;
            if (fds[0].revents)
                return Wait::Readable;
            if (ready == 0 && deadline && Clock::now() >= *deadline)
                return Wait::TimedOut;
        }
    }

    enum class Read {
        Whole, // the peer closed after a message within the limit
        Cut, // too large, too slow or broken: handed over without contents
        Stopping,
    };

    // Reads the stream to its end, keeping at most max_message_size bytes:
    // past that it drains and drops the rest, so that the sender finishes
    // and memory stays bounded.
    Read read_message(int fd, std::string& message)
    {
        auto deadline = Clock::now() + read_deadline;
        bool too_large = false;
        char buffer[16384];
        for (;;) {
            switch (wait_readable(fd, deadline)) {
            case Wait::Stopping:
                return Read::Stopping;
            case Wait::TimedOut:
                return Read::Cut;
            case Wait::Readable:
                break;
            }
            ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                return Read::Cut;
            }
            if (got == 0)
                return too_large ? Read::Cut : Read::Whole;
            if (too_large)
                continue;
            if (message.size() + static_cast<size_t>(got) > max_message_size) {
                too_large = true;
                message.clear();
                message.shrink_to_fit();
                continue;
            }
            message.append(buffer, static_cast<size_t>(got));
        }
    }

    void serve()
    {
        // Out of descriptors, accept() fails while the waiting connection
        // keeps the socket readable: waiting for it again would return at
        // once, for as long as the shortage lasts. So wait a while instead,
        // longer each time, and try again.
        constexpr std::chrono::milliseconds first_backoff { 10 };
        constexpr std::chrono::milliseconds longest_backoff { 500 };
        std::chrono::milliseconds backoff = first_backoff;
        while (wait_readable(listen_fd, std::nullopt) == Wait::Readable) {
            int connection = ::accept(listen_fd, nullptr, nullptr);
            if (connection < 0) {
                if (errno != EMFILE && errno != ENFILE)
                    continue;
                // Waiting on the stop request alone: only a stop ends the wait early.
                if (wait_readable(wake_read, Clock::now() + backoff) != Wait::TimedOut)
                    return;
                backoff = std::min(backoff * 2, longest_backoff);
                continue;
            }
            backoff = first_backoff;
            set_close_on_exec(connection);
            uid_t uid;
            if (!peer_uid(connection, uid) || uid != ::geteuid()) {
                ::close(connection);
                continue;
            }
            std::string message;
            Read read = read_message(connection, message);
            ::close(connection);
            if (read == Read::Stopping)
                return;
            // A launch of this user knocked, so it is a hand-over whatever
            // it managed to say: the callback drops the contents anyway.
            if (read == Read::Cut)
                message.clear();
            try {
                callback(decode_message(message));
            } catch (...) {
                // A failing callback must not end the service for later launches.
            }
        }
    }
};

Listener::Listener(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

Listener::~Listener()
{
    if (m_impl->thread.joinable()) {
        char byte = 0;
        while (::write(m_impl->wake_write, &byte, 1) < 0 && errno == EINTR) { }
        m_impl->thread.join();
    }
}

Result<std::unique_ptr<Listener>> Listener::start(const std::string& path, MessageCallback callback,
    std::chrono::milliseconds read_deadline)
{
    sockaddr_un address;
    if (!make_address(path, address))
        return make_error("socket path is too long: " + path);

    auto impl = std::make_unique<Impl>();
    impl->callback = std::move(callback);
    impl->read_deadline = read_deadline;
    impl->listen_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (impl->listen_fd < 0)
        return make_error("cannot create a socket: " + errno_text(errno));
    set_close_on_exec(impl->listen_fd);
    if (::bind(impl->listen_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return make_error("cannot bind " + path + ": " + errno_text(errno));
    if (::listen(impl->listen_fd, SOMAXCONN) != 0)
        return make_error("cannot listen on " + path + ": " + errno_text(errno));
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0)
        return make_error("cannot create a pipe: " + errno_text(errno));
    impl->wake_read = pipe_fds[0];
    impl->wake_write = pipe_fds[1];
    set_close_on_exec(impl->wake_read);
    set_close_on_exec(impl->wake_write);

    Impl* raw = impl.get();
    raw->thread = std::thread([raw] { raw->serve(); });
    return std::unique_ptr<Listener>(new Listener(std::move(impl)));
}

} // namespace platform::single_instance
