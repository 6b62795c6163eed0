/*
 * Opens web, mail and phone links in the system's handler by starting the platform's open command
 * as a child process. open_url checks the scheme, then spawns the command with its standard
 * streams on /dev/null and a reset signal state, and returns at once. A detached thread waits for
 * the child and passes its outcome to the OpenFinished callback given at construction.
 * log_open_failure prints a failed outcome to standard error.
 */
#include "platform/facilities/opener.h"

#include "atomic_file.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>

extern char** environ;

namespace platform {

bool is_openable_url(std::string_view url)
{
    constexpr std::array<std::string_view, 4> schemes = { "http", "https", "mailto", "tel" };
    size_t colon = url.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::string_view scheme = url.substr(0, colon);
    for (std::string_view allowed : schemes) {
        if (scheme.size() != allowed.size())
            continue;
        bool same = true;
        // The scheme is compared without regard to ASCII case, so "HTTPS:" passes; a URL without a
        // colon is refused.
        for (size_t i = 0; i < scheme.size() && same; ++i) {
            char c = scheme[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            same = c == allowed[i];
        }
        if (same)
            return true;
    }
    return false;
}

std::vector<std::string> open_command(std::string_view url)
{
#if defined(__APPLE__)
    // "--" ends open's options, so a URL that begins with - is not read as one.
    return { "/usr/bin/open", "--", std::string(url) };
#else
    return { "xdg-open", std::string(url) };
#endif
}

void log_open_failure(Result<void> outcome)
{
    if (!outcome)
        std::fprintf(stderr, "link opening: %s\n", outcome.error().message.c_str());
}

SystemOpener::SystemOpener(OpenFinished finished)
    : m_finished(std::move(finished))
{
}

static Result<void> wait_for_exit(pid_t child, const std::string& name)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return make_error("cannot wait for " + name + ": " + errno_text(errno));
    }
    // Only a normal exit with status 0 is success; a nonzero status or death by a signal is
    // reported as a failure.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    if (WIFEXITED(status))
        return make_error(name + " exited with status " + std::to_string(WEXITSTATUS(status)));
    return make_error(name + " ended abnormally");
}

Result<void> SystemOpener::open_url(std::string_view url)
{
    // Any other scheme could name a local file or a program handler; only
    // plain links leave the application.
    if (!is_openable_url(url))
        return make_error("refusing to open a URL of this scheme");

    std::vector<std::string> command = open_command(url);
    std::vector<char*> argv;
    // argv points into command's strings, so command must stay alive until the spawn call returns.
    for (auto& argument : command)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 0 to 2 go to /dev/null, so the opener neither reads this process's input nor
    // writes into its output.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    // The opener starts with a clean signal state, whatever this thread blocks.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // SIGPIPE returns to its default action in the child, even when this process ignores it.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t child;
    // posix_spawnp searches PATH for a command without a slash, and the child gets this process's
    // environment. It returns an error number rather than setting errno.
    int error = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        auto failure = make_error("cannot start " + command[0] + ": " + errno_text(error));
        // The callback learns of a start failure as well as the caller, so the callback sees every
        // outcome, including this one.
        if (m_finished)
            m_finished(failure);
        return failure;
    }

    // The waiter owns copies of all it uses, so it may outlive this opener.
    try {
        // The pid, the command name and a copy of the callback are captured by value.
        std::thread([child, name = command[0], finished = m_finished] {
            Result<void> outcome = wait_for_exit(child, name);
            if (finished)
                finished(std::move(outcome));
        }).detach();
    } catch (const std::system_error&) {
        // Waiting here would freeze the caller for as long as a browser may
        // run; the child is left unreaped instead, which costs one process
        // table entry until this process ends.
        auto failure = make_error("cannot wait for " + command[0] + ": no thread to wait on");
        if (m_finished)
            m_finished(failure);
    }
    return {};
}

} // namespace platform
