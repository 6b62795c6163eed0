/*
 * Works out the per-application configuration folder. app_config_dir_for applies the rules to
 * values passed in, so it does not depend on the process environment.
 * app_config_dir_from_environment gathers HOME, the password database entry and XDG_CONFIG_HOME,
 * then calls it.
 */
#include "config_dir.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform {

Result<std::filesystem::path> app_config_dir_for(std::string_view bundle_id,
    std::optional<std::string_view> xdg_config_home, std::optional<std::string_view> home)
{
    // Refuses identifiers that would not name exactly one child folder: empty, "." or "..", or any
    // containing a slash.
    if (bundle_id.empty() || bundle_id == "." || bundle_id == ".." || bundle_id.find('/') != std::string_view::npos)
        return make_error("invalid application identifier for the configuration folder");
    // The base-directory rules ignore a relative XDG_CONFIG_HOME.
    if (xdg_config_home && !xdg_config_home->empty() && xdg_config_home->front() == '/')
        return std::filesystem::path(*xdg_config_home) / bundle_id;
    if (home && !home->empty())
        return std::filesystem::path(*home) / ".config" / bundle_id;
    return make_error("cannot determine the home folder");
}

static std::optional<std::string_view> environment(const char* name)
{
    if (const char* value = std::getenv(name))
        return std::string_view(value);
    return std::nullopt;
}

Result<std::filesystem::path> app_config_dir_from_environment(std::string_view bundle_id)
{
    std::optional<std::string_view> home = environment("HOME");
    if (!home || home->empty()) {
        // The password database is read only when HOME is unset or empty; a set HOME is used as it
        // stands.
        if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
            home = std::string_view(entry->pw_dir);
    }
    return app_config_dir_for(bundle_id, environment("XDG_CONFIG_HOME"), home);
}

} // namespace platform
