/*
 * Saves whole files by writing a uniquely named temporary file beside the target, flushing it to
 * disk and renaming it over the target, so readers only ever see the old or the new content. Each
 * temporary name carries the writer's process id and a per-process counter.
 * remove_leftover_temporaries parses names of that form back and deletes any whose writer is gone
 * or that are over a minute old. read_small_file is the matching bounded reader, and errno_text
 * supplies the text that system-call errors here end with.
 */
#include "atomic_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string errno_text(int error)
{
    return std::strerror(error);
}

static constexpr std::string_view temporary_marker = ".tmp-";

// Only the file name is used; the caller joins the result to the folder. Example: file
// "a/conf.json", pid 42 and counter 3 give "conf.json.tmp-42-3".
static std::string temporary_name(const std::filesystem::path& file, pid_t pid, unsigned counter)
{
    return file.filename().string() + std::string(temporary_marker) + std::to_string(pid) + "-" + std::to_string(counter);
}

static bool all_digits(std::string_view text)
{
    // The ten-digit cap keeps the later std::stoull well inside its range, so an overlong run of
    // digits is refused instead of throwing out_of_range.
    return !text.empty() && text.size() <= 10 && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The writer's process id when `name` is a temporary of `file`'s own form.
static std::optional<pid_t> temporary_writer(std::string_view name, std::string_view file_name)
{
    if (!name.starts_with(file_name))
        return std::nullopt;
    name.remove_prefix(file_name.size());
    if (!name.starts_with(temporary_marker))
        return std::nullopt;
    name.remove_prefix(temporary_marker.size());
    // Example: for file name "conf.json" and entry "conf.json.tmp-42-3", "42-3" is left after both
    // prefixes; the pid comes before the dash, and the counter after it must also be all digits.
    size_t dash = name.find('-');
    if (dash == std::string_view::npos || !all_digits(name.substr(0, dash)) || !all_digits(name.substr(dash + 1)))
        return std::nullopt;
    unsigned long long pid = std::stoull(std::string(name.substr(0, dash)));
    // Zero is refused because kill() with pid 0 addresses the caller's process group rather than
    // one process; values beyond pid_t would not survive the cast.
    if (pid == 0 || pid > static_cast<unsigned long long>(std::numeric_limits<pid_t>::max()))
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

void remove_leftover_temporaries(const std::filesystem::path& file)
{
    // A save takes milliseconds; a temporary file this old is a leftover even
    // when a live process now carries its writer's id.
    constexpr time_t stale_after_seconds = 60;

    std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::string file_name = file.filename().string();
    // A path that ends in a separator has an empty file name, which would let entries named just
    // ".tmp-<pid>-<n>" match.
    if (file_name.empty())
        return;
    // The folder is opened once, and fstatat and unlinkat work relative to this descriptor, so the
    // check and the removal look at the same folder.
    int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0)
        return;
    // On success the listing owns folder_fd and closedir below closes it; only this failure path
    // closes it directly.
    DIR* listing = ::fdopendir(folder_fd);
    if (!listing) {
        ::close(folder_fd);
        return;
    }
    const pid_t self = ::getpid();
    const time_t now = std::time(nullptr);
    while (dirent* entry = ::readdir(listing)) {
        std::optional<pid_t> writer = temporary_writer(entry->d_name, file_name);
        // This process's own temporaries are skipped, because one may be mid-write in another
        // thread.
        if (!writer || *writer == self)
            continue;
        struct stat status;
        // Without following symlinks, and requiring a regular file, links, folders and special
        // files are never removed.
        if (::fstatat(folder_fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
            continue;
        // Signal 0 only tests whether the process exists. ESRCH means there is no such process;
        // EPERM (another user's process holding the id) counts as alive.
        bool writer_gone = ::kill(*writer, 0) != 0 && errno == ESRCH;
        // Example: with the 60-second limit, a temporary last modified 61 seconds ago is removed
        // even while its writer's id is in use.
        bool stale = now - status.st_mtime > stale_after_seconds;
        if (writer_gone || stale)
            ::unlinkat(folder_fd, entry->d_name, 0);
    }
    ::closedir(listing);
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
        // A short write drops only the bytes written, and the loop sends the rest; EINTR retries
        // the same bytes.
        content.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

Result<void> write_file_atomically(const std::filesystem::path& file, std::string_view content, mode_t mode)
{
    // The counter is shared by all threads, so concurrent saves in one process get distinct names;
    // the pid tells processes apart.
    static std::atomic<unsigned> counter { 0 };

    // A fresh name made with O_EXCL: the umask applies to the mode as it
    // would for a plain write, and nobody else's file is ever reused.
    std::filesystem::path temporary;
    int fd = -1;
    // Up to 100 names are tried. Only EEXIST moves on to the next counter value; any other open
    // error ends the save at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = file.parent_path() / temporary_name(file, ::getpid(), counter++);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0 && errno != EEXIST)
            return make_error("cannot create " + temporary.string() + ": " + errno_text(errno));
    }
    if (fd < 0)
        return make_error("cannot create a temporary file next to " + file.string());

    // fsync comes before the rename, so that after a crash the renamed file holds the full
    // content.
    bool ok = write_all(fd, content) && ::fsync(fd) == 0;
    // errno is saved now because close, rename and unlink may overwrite it; the first failure is
    // the one reported.
    int error = errno;
    // A close failure counts only when nothing failed before, since it can carry a delayed write
    // error.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // The rename replaces the file in one step, which only works within one file system; that is
    // why the temporary sits in the same folder.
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
        // The limit is checked before appending, so content never exceeds it. A file of exactly
        // limit bytes is accepted; one byte more is refused.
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
