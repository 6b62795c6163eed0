// Opening links with the system's default handler.
#pragma once

#include "platform/application.h"
#include "platform/result.h"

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

// Runs open_command(url) without a shell, its standard streams on /dev/null,
// and waits for it. Fails for a refused scheme (nothing is started), when the
// command cannot be started, and when it exits with a failure status.
class SystemOpener final : public Opener {
public:
    Result<void> open_url(std::string_view url) override;
};

} // namespace platform
