// Opening links with the system's default handler.
#pragma once

#include "platform/application.h"
#include "platform/result.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Only web, mail and telephone links leave the application: http:, https:,
// mailto: and tel:, the scheme compared without regard to case.
bool is_openable_url(std::string_view url);

// The command that opens `url`: {"xdg-open", url} on Linux (found through
// PATH), {"/usr/bin/open", "--", url} on macOS.
std::vector<std::string> open_command(std::string_view url);

// What became of one link handed to the system's opener: nothing when it
// exited with status 0, the failure otherwise. Called once per started or
// failed start, possibly on another thread.
using OpenFinished = std::function<void(Result<void>)>;

// The default OpenFinished: a failure as one line on standard error, since
// every caller drops the error that open_url() returns.
void log_open_failure(Result<void> outcome);

// Starts open_command(url) without a shell, its standard streams on
// /dev/null, and returns once it runs. Its exit is awaited on a thread of its
// own: without a recognised desktop, xdg-open runs the browser in the
// foreground until the browser ends, and the caller is the main thread.
// Fails at once for a refused scheme (nothing is started, nothing reported)
// and when the command cannot be started; both a start failure and a
// failure exit status reach `finished`.
class SystemOpener final : public Opener {
public:
    explicit SystemOpener(OpenFinished finished = log_open_failure);
    Result<void> open_url(std::string_view url) override;

private:
    OpenFinished m_finished;
};

} // namespace platform
