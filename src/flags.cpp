/*
 * Maps each flag to a file named after it inside the application configuration folder, and tests,
 * creates or deletes that file with POSIX calls. When the folder cannot be resolved, every
 * operation does nothing and flags read as unset.
 */
#include "flags.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vornik {

std::optional<std::filesystem::path> flag_path(platform::Application& app, std::string_view name)
{
    auto folder = app.app_config_dir();
    if (!folder)
        return std::nullopt;
    return folder.value() / name;
}

bool flag_exists(platform::Application& app, std::string_view name)
{
    auto path = flag_path(app, name);
    if (!path)
        return false;
    struct stat metadata;
    return ::stat(path->c_str(), &metadata) == 0;
}

void set_flag(platform::Application& app, std::string_view name, bool on)
{
    auto path = flag_path(app, name);
    if (!path)
        return;

    if (!on) {
        // unlink, unlike remove(), leaves a folder at the flag's path alone.
        ::unlink(path->c_str());
        return;
    }

    std::error_code ignored;
    // A failure here is left to open below; if open then fails, the function returns.
    std::filesystem::create_directories(path->parent_path(), ignored);

    int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    ssize_t written;
    // The write is retried only when a signal interrupts it.
    do
        written = ::write(fd, "1", 1);
    while (written < 0 && errno == EINTR);
    ::close(fd);
}

} // namespace vornik
