// Flag files: yes-or-no settings kept between runs as files in the
// application configuration folder. A flag is set while something exists at
// its path.
#pragma once

#include "platform/application.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace vornik {

// The flag file's path, or nothing when the configuration folder cannot be
// resolved.
std::optional<std::filesystem::path> flag_path(platform::Application&, std::string_view name);

// True when anything (a file of any content, or a folder) exists at the
// flag's path, following symbolic links.
bool flag_exists(platform::Application&, std::string_view name);

// On: creates the folder if needed and writes the single byte "1". Off:
// removes the file. Every failure is ignored.
void set_flag(platform::Application&, std::string_view name, bool on);

} // namespace vornik
