#include "platform/facilities/autostart.h"

#include "atomic_file.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#if defined(__APPLE__)
#include <climits>
#include <mach-o/dyld.h>
#endif

namespace platform {

static std::string xml_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else
            out.push_back(c);
    }
    return out;
}

std::string launch_agent_plist(std::string_view label, const std::vector<std::string>& program_arguments)
{
    std::string arguments;
    for (const auto& argument : program_arguments)
        arguments += "<string>" + xml_text(argument) + "</string>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
           "<dict>\n"
           "  <key>Label</key>\n"
           "  <string>"
        + xml_text(label) + "</string>\n"
                            "  <key>AssociatedBundleIdentifiers</key>\n"
                            "  <array></array>\n"
                            "  <key>ProgramArguments</key>\n"
                            "  <array>"
        + arguments + "</array>\n"
                      "  <key>RunAtLoad</key>\n"
                      "  <true/>\n"
                      "</dict>\n"
                      "</plist>\n";
}

// The escapes of a desktop entry's string values: readers undo these before
// they split Exec into arguments.
static std::string desktop_string(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::string desktop_exec_argument(std::string_view argument)
{
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    bool quote = argument.empty() || argument.find_first_of(reserved) != std::string_view::npos;
    std::string out;
    if (quote)
        out.push_back('"');
    for (char c : argument) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out.push_back('\\');
        if (c == '%')
            out.push_back('%'); // a literal percent sign, not a field code
        out.push_back(c);
    }
    if (quote)
        out.push_back('"');
    return desktop_string(out);
}

std::string xdg_autostart_entry(std::string_view name, const std::vector<std::string>& program_arguments)
{
    std::string exec;
    for (const auto& argument : program_arguments) {
        if (!exec.empty())
            exec.push_back(' ');
        exec += desktop_exec_argument(argument);
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name="
        + desktop_string(name) + "\n"
                                 "Exec="
        + exec + "\n"
                 "X-GNOME-Autostart-enabled=true\n";
}

std::optional<std::filesystem::path> home_folder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home);
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir && *found->pw_dir)
        return std::filesystem::path(found->pw_dir);
    return std::nullopt;
}

Result<std::filesystem::path> current_executable()
{
    std::error_code error;
#if defined(__APPLE__)
    char path[PATH_MAX];
    uint32_t size = sizeof path;
    if (_NSGetExecutablePath(path, &size) != 0)
        return make_error("cannot find the running executable");
    auto resolved = std::filesystem::canonical(path, error);
#else
    auto resolved = std::filesystem::canonical("/proc/self/exe", error);
#endif
    if (error)
        return make_error("cannot find the running executable: " + error.message());
    return resolved;
}

static std::vector<std::string> program_arguments(const std::filesystem::path& executable, const std::vector<std::string>& arguments)
{
    std::vector<std::string> all { executable.string() };
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
}

static Result<void> check_executable(const std::filesystem::path& executable)
{
    std::error_code error;
    if (!executable.is_absolute() || !std::filesystem::exists(executable, error))
        return make_error("the executable path is not an existing absolute path: " + executable.string());
    return {};
}

// Creates the file's folder when it is missing, but not its parents.
static Result<void> ensure_folder(const std::filesystem::path& folder)
{
    if (::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST)
        return {};
    return make_error("cannot create " + folder.string() + ": " + errno_text(errno));
}

// Creates the folder and any missing parents. A new user may have no
// ~/.config yet; the XDG base-directory rules ask for 0700 on folders made
// that way. The last folder is made like the launch agent's.
static Result<void> ensure_folder_and_parents(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> missing_parents;
    std::error_code error;
    for (auto parent = folder.parent_path(); !parent.empty() && parent != parent.parent_path(); parent = parent.parent_path()) {
        if (std::filesystem::is_directory(parent, error))
            break;
        missing_parents.push_back(parent);
    }
    for (auto parent = missing_parents.rbegin(); parent != missing_parents.rend(); ++parent) {
        if (::mkdir(parent->c_str(), 0700) != 0 && errno != EEXIST)
            return make_error("cannot create " + parent->string() + ": " + errno_text(errno));
    }
    return ensure_folder(folder);
}

enum class MissingParents { Fail, Create };

static Result<void> write_entry(const std::filesystem::path& file, std::string_view content, MissingParents parents)
{
    auto made = parents == MissingParents::Create ? ensure_folder_and_parents(file.parent_path()) : ensure_folder(file.parent_path());
    if (!made)
        return made;
    return write_file_atomically(file, content, 0666);
}

static Result<void> remove_entry(Result<std::filesystem::path> file)
{
    if (!file)
        return file.error();
    if (::unlink(file.value().c_str()) == 0 || errno == ENOENT)
        return {};
    return make_error("cannot remove " + file.value().string() + ": " + errno_text(errno));
}

static Result<bool> entry_exists(Result<std::filesystem::path> file)
{
    if (!file)
        return file.error();
    std::error_code error;
    bool exists = std::filesystem::exists(file.value(), error);
    if (error)
        return make_error("cannot look at " + file.value().string() + ": " + error.message());
    return exists;
}

LaunchAgentAutostart::LaunchAgentAutostart(std::string name, std::filesystem::path executable, std::vector<std::string> arguments)
    : m_name(std::move(name))
    , m_executable(std::move(executable))
    , m_arguments(std::move(arguments))
{
}

Result<std::filesystem::path> LaunchAgentAutostart::file() const
{
    auto home = home_folder();
    if (!home)
        return make_error("cannot determine the home folder");
    return *home / "Library" / "LaunchAgents" / (m_name + ".plist");
}

Result<void> LaunchAgentAutostart::enable()
{
    auto path = file();
    if (!path)
        return path.error();
    if (auto checked = check_executable(m_executable); !checked)
        return checked;
    return write_entry(path.value(), launch_agent_plist(m_name, program_arguments(m_executable, m_arguments)), MissingParents::Fail);
}

Result<void> LaunchAgentAutostart::disable()
{
    return remove_entry(file());
}

Result<bool> LaunchAgentAutostart::is_enabled()
{
    return entry_exists(file());
}

XdgAutostart::XdgAutostart(std::string name, std::filesystem::path executable, std::vector<std::string> arguments)
    : m_name(std::move(name))
    , m_executable(std::move(executable))
    , m_arguments(std::move(arguments))
{
}

Result<std::filesystem::path> XdgAutostart::file() const
{
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    std::filesystem::path config;
    if (const char* value = std::getenv("XDG_CONFIG_HOME"); value && *value == '/') {
        config = value;
    } else {
        auto home = home_folder();
        if (!home)
            return make_error("cannot determine the home folder");
        config = *home / ".config";
    }
    return config / "autostart" / (m_name + ".desktop");
}

Result<void> XdgAutostart::enable()
{
    auto path = file();
    if (!path)
        return path.error();
    if (auto checked = check_executable(m_executable); !checked)
        return checked;
    return write_entry(path.value(), xdg_autostart_entry(m_name, program_arguments(m_executable, m_arguments)), MissingParents::Create);
}

Result<void> XdgAutostart::disable()
{
    return remove_entry(file());
}

Result<bool> XdgAutostart::is_enabled()
{
    return entry_exists(file());
}

std::unique_ptr<Autostart> make_system_autostart(std::string name, std::vector<std::string> arguments)
{
    // Without a resolvable executable, enable() reports the failure.
    std::filesystem::path executable = current_executable().value_or({});
#if defined(__APPLE__)
    return std::make_unique<LaunchAgentAutostart>(std::move(name), std::move(executable), std::move(arguments));
#else
    return std::make_unique<XdgAutostart>(std::move(name), std::move(executable), std::move(arguments));
#endif
}

} // namespace platform
