// The per-application configuration folder on freedesktop systems.
#pragma once

#include "platform/result.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// $XDG_CONFIG_HOME/<bundle_id> when that variable holds an absolute path,
// else <home>/.config/<bundle_id>; an error when neither is known.
Result<std::filesystem::path> app_config_dir_for(std::string_view bundle_id,
    std::optional<std::string_view> xdg_config_home, std::optional<std::string_view> home);

// The same, read from the process environment (HOME, then the password
// database, for the home folder).
Result<std::filesystem::path> app_config_dir_from_environment(std::string_view bundle_id);

} // namespace platform
