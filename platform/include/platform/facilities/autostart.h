// Launch at login. Two writers, both built everywhere: the macOS per-user
// launch agent and the XDG autostart entry. The running system uses one of
// them, chosen at compile time (make_system_autostart).
#pragma once

#include "platform/application.h"
#include "platform/result.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The launch agent's property list: Label, an empty AssociatedBundleIdentifiers,
// ProgramArguments (each array on one line) and RunAtLoad true.
std::string launch_agent_plist(std::string_view label, const std::vector<std::string>& program_arguments);

// One argument as the Exec key of a desktop entry needs it: quoted when it
// holds a reserved character, "%" doubled, and then escaped as the file's
// string values are (so a literal backslash inside quotes becomes four).
std::string desktop_exec_argument(std::string_view);

// The XDG autostart entry: [Desktop Entry], Type=Application, Name, Exec
// (the program and its arguments), X-GNOME-Autostart-enabled=true.
std::string xdg_autostart_entry(std::string_view name, const std::vector<std::string>& program_arguments);

// $HOME, or the account's home folder when it is unset; nothing when neither.
std::optional<std::filesystem::path> home_folder();

// The real path of the running executable (symbolic links resolved).
Result<std::filesystem::path> current_executable();

// ~/Library/LaunchAgents/<name>.plist
class LaunchAgentAutostart final : public Autostart {
public:
    LaunchAgentAutostart(std::string name, std::filesystem::path executable, std::vector<std::string> arguments);

    // Fails when the executable does not exist or is not absolute, or without
    // a home folder. Creates only the last folder when missing.
    Result<void> enable() override;
    Result<void> disable() override; // succeeds when there is no file
    Result<bool> is_enabled() override; // the file exists, whatever it holds

    Result<std::filesystem::path> file() const;

private:
    std::string m_name;
    std::filesystem::path m_executable;
    std::vector<std::string> m_arguments;
};

// $XDG_CONFIG_HOME/autostart/<name>.desktop (default ~/.config/autostart).
class XdgAutostart final : public Autostart {
public:
    XdgAutostart(std::string name, std::filesystem::path executable, std::vector<std::string> arguments);

    Result<void> enable() override;
    Result<void> disable() override;
    Result<bool> is_enabled() override;

    Result<std::filesystem::path> file() const;

private:
    std::string m_name;
    std::filesystem::path m_executable;
    std::vector<std::string> m_arguments;
};

// The writer of the running system (Linux: XDG; macOS: launch agent) for
// the current executable. `name` is the package name; `arguments` follow the
// executable (["--hidden"]).
std::unique_ptr<Autostart> make_system_autostart(std::string name, std::vector<std::string> arguments);

} // namespace platform
