// Launch at login. Two writers, both built everywhere: the macOS per-user
// launch agent and the XDG autostart entry. The running system uses one of
// them, chosen at compile time (make_system_autostart).
#pragma once

#include "platform/application.h"
#include "platform/result.h"

#include <filesystem>
#include <functional>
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

// Whether a session would start the autostart entry `content`, by the rules
// of desktop application autostart as the desktops apply them: the text is a
// desktop entry whose first group is [Desktop Entry]; it is not switched off
// (Hidden=true, or the X-GNOME-Autostart-enabled=false that GNOME's and
// other desktops' settings write); OnlyShowIn and NotShowIn allow one of
// `current_desktops` (XDG_CURRENT_DESKTOP, names separated by ":"); and the
// program that TryExec names exists (`program_exists`).
bool xdg_autostart_entry_is_on(std::string_view content, std::string_view current_desktops, const std::function<bool(std::string_view)>& program_exists);

// An executable file at the path, or, for a bare name, in a folder of PATH.
bool program_exists(std::string_view program);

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

    // Writes a fresh entry, replacing whatever is there (also an entry that
    // the desktop switched off).
    Result<void> enable() override;
    Result<void> disable() override; // succeeds when there is no file
    // The entry exists and a session would start it
    // (xdg_autostart_entry_is_on, for this session's desktop).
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
