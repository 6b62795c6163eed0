// Start-up failures that leave the program nothing sensible to do.
#pragma once

#include <string_view>

namespace vornik {

// Writes "<message>: <detail>" (or just the message when there is no
// detail) to standard error and ends the process abnormally, without
// unwinding: nothing half-built is torn down or saved.
[[noreturn]] void stop_with_message(std::string_view message, std::string_view detail = { });

} // namespace vornik
