#include "atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string errno_text(int error)
{
    return std::strerror(error);
}

static bool write_all(int fd, std::string_view content)
{
    while (!content.empty()) {
        ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        content.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

Result<void> write_file_atomically(const std::filesystem::path& file, std::string_view content, mode_t mode)
{
    static std::atomic<unsigned> counter { 0 };

    // A fresh name made with O_EXCL: the umask applies to the mode as it
    // would for a plain write, and nobody else's file is ever reused.
    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = file;
        temporary += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0 && errno != EEXIST)
            return make_error("cannot create " + temporary.string() + ": " + errno_text(errno));
    }
    if (fd < 0)
        return make_error("cannot create a temporary file next to " + file.string());

    bool ok = write_all(fd, content) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.c_str(), file.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return make_error("cannot write " + file.string() + ": " + errno_text(error));
    }
    return {};
}

Result<std::string> read_small_file(const std::filesystem::path& file, size_t limit)
{
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return make_error("cannot open " + file.string() + ": " + errno_text(errno));
    std::string content;
    char buffer[16384];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            int error = errno;
            ::close(fd);
            return make_error("cannot read " + file.string() + ": " + errno_text(error));
        }
        if (got == 0)
            break;
        if (content.size() + static_cast<size_t>(got) > limit) {
            ::close(fd);
            return make_error(file.string() + " is too large");
        }
        content.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return content;
}

} // namespace platform
