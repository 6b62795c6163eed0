/*
 * Turns a program and its arguments into an entry that starts it at login. On macOS this is a
 * launch agent property list under Library/LaunchAgents in the home folder; elsewhere it is an XDG
 * autostart desktop entry. Both classes follow one pattern: file() finds the entry's path,
 * enable() checks the executable and writes the generated text with write_file_atomically,
 * disable() unlinks it and is_enabled() looks at it. For desktop entries, is_enabled also parses
 * the file and applies the keys a session reads, so edits the user made to the entry are honoured.
 * make_system_autostart picks the class at compile time.
 */
#include "platform/facilities/autostart.h"

#include "atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#if defined(__APPLE__)
#include <climits>
#include <mach-o/dyld.h>
#endif

namespace platform {

// Only & and < are escaped, which is all that text content between XML tags needs; no value here
// is placed in an attribute.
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
    // Each argument becomes its own string element, in order. Example: {"/bin/x", "-q"} gives
    // <string>/bin/x</string><string>-q</string>.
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
    // Newlines, tabs and carriage returns are escaped so that each value stays on its one line of
    // the entry; a backslash is doubled so it is not read as an escape.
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
    // The quoted form is then escaped again as a string value, because readers undo string escapes
    // first. Example: the argument a\b becomes "a\\b" after quoting and "a\\\\b" in the file.
    return desktop_string(out);
}

std::string xdg_autostart_entry(std::string_view name, const std::vector<std::string>& program_arguments)
{
    // The quoted arguments are joined with single spaces. Name needs only the string escapes,
    // since it is never split into arguments.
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

// A string value with the escapes of the desktop entry format undone.
static std::string desktop_value(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end is kept as it is. An unknown escape such as \; yields the
        // character after the backslash, which is how desktop_list's kept "\;" becomes a plain ;.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out.push_back(text[i]);
            continue;
        }
        switch (char next = text[++i]) {
        case 's':
            out.push_back(' ');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'r':
            out.push_back('\r');
            break;
        default:
            out.push_back(next);
        }
    }
    return out;
}

// The items of a list value: separated by ";", where "\;" is a literal one.
static std::vector<std::string> desktop_list(std::string_view text)
{
    std::vector<std::string> items;
    std::string raw;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escaped pair is copied raw so that \; never splits an item; desktop_value undoes the
        // escapes of each item afterwards.
        if (text[i] == '\\' && i + 1 < text.size()) {
            raw.push_back(text[i]);
            raw.push_back(text[++i]);
        } else if (text[i] == ';') {
            items.push_back(desktop_value(raw));
            raw.clear();
        } else {
            raw.push_back(text[i]);
        }
    }
    // A trailing ; leaves raw empty, so "GNOME;KDE;" gives two items, while "a;;b" keeps an empty
    // middle item and gives three.
    if (!raw.empty())
        items.push_back(desktop_value(raw));
    return items;
}

static std::string_view trim(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The unlocalised keys of the [Desktop Entry] group, the last of repeated
// ones winning; nothing when the text is not a desktop entry that a session
// could read (its first group is another, or a line is neither a comment, a
// group header nor a key and value).
static std::optional<std::map<std::string, std::string, std::less<>>> desktop_entry_keys(std::string_view content)
{
    std::map<std::string, std::string, std::less<>> keys;
    // This stays unset until the first group header. That tells key lines before any group, which
    // make the text invalid, apart from lines in a later group, which are skipped.
    std::optional<bool> in_entry_group;
    while (!content.empty()) {
        size_t end = content.find('\n');
        std::string_view line = trim(content.substr(0, end));
        content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                return std::nullopt;
            bool entry_group = line == "[Desktop Entry]";
            // The first group must be [Desktop Entry]; later groups may be anything, and they only
            // switch key collection off.
            if (!in_entry_group && !entry_group)
                return std::nullopt;
            in_entry_group = entry_group;
            continue;
        }
        size_t equals = line.find('=');
        if (equals == std::string_view::npos || !in_entry_group)
            return std::nullopt;
        // Key lines of other groups are checked for their form but not kept.
        if (*in_entry_group)
            keys[std::string(trim(line.substr(0, equals)))] = std::string(trim(line.substr(equals + 1)));
    }
    // Text with no group at all, such as blank lines and comments only, is not an entry.
    if (!in_entry_group)
        return std::nullopt;
    return keys;
}

static std::optional<bool> desktop_boolean(const std::map<std::string, std::string, std::less<>>& keys, std::string_view key)
{
    auto found = keys.find(key);
    if (found == keys.end())
        return std::nullopt;
    // Only true/false and 1/0 are recognised; any other value counts as absent, so the caller's
    // default applies.
    if (found->second == "true" || found->second == "1")
        return true;
    if (found->second == "false" || found->second == "0")
        return false;
    return std::nullopt;
}

// OnlyShowIn and NotShowIn against the session's desktop names, taken in the
// session's order: the first one that either list names decides.
static bool shown_in_desktops(const std::map<std::string, std::string, std::less<>>& keys, std::string_view current_desktops)
{
    auto only = keys.find("OnlyShowIn");
    auto not_in = keys.find("NotShowIn");
    std::vector<std::string> only_list = only != keys.end() ? desktop_list(only->second) : std::vector<std::string>();
    std::vector<std::string> not_list = not_in != keys.end() ? desktop_list(not_in->second) : std::vector<std::string>();
    auto names = [](const std::vector<std::string>& list, std::string_view name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    // Example: for "ubuntu:GNOME" and OnlyShowIn=GNOME;, "ubuntu" is in neither list, then GNOME
    // is named by OnlyShowIn, so the entry is shown.
    while (!current_desktops.empty()) {
        size_t colon = current_desktops.find(':');
        std::string_view desktop = current_desktops.substr(0, colon);
        current_desktops = colon == std::string_view::npos ? std::string_view() : current_desktops.substr(colon + 1);
        if (desktop.empty())
            continue;
        if (names(only_list, desktop))
            return true;
        if (names(not_list, desktop))
            return false;
    }
    // When no session desktop is named by either list, the entry is shown unless an OnlyShowIn key
    // exists, even an empty one.
    return only == keys.end();
}

// The checks run in order, and each one can switch the entry off: text that is not an entry,
// Hidden=true, X-GNOME-Autostart-enabled=false, the desktop lists, then a TryExec program that is
// missing. program_exists is a parameter, so the caller decides how TryExec is looked up.
bool xdg_autostart_entry_is_on(std::string_view content, std::string_view current_desktops, const std::function<bool(std::string_view)>& program_exists)
{
    auto keys = desktop_entry_keys(content);
    if (!keys)
        return false;
    if (desktop_boolean(*keys, "Hidden").value_or(false))
        return false;
    if (!desktop_boolean(*keys, "X-GNOME-Autostart-enabled").value_or(true))
        return false;
    if (!shown_in_desktops(*keys, current_desktops))
        return false;
    // The value is unescaped before the lookup; with the program_exists below, an empty value
    // counts as missing.
    if (auto try_exec = keys->find("TryExec"); try_exec != keys->end() && !program_exists(desktop_value(try_exec->second)))
        return false;
    return true;
}

bool program_exists(std::string_view program)
{
    auto runnable = [](const std::filesystem::path& file) {
        std::error_code error;
        // Folders are excluded because access with X_OK also succeeds on a searchable folder.
        return !std::filesystem::is_directory(file, error) && ::access(file.c_str(), X_OK) == 0;
    };
    if (program.empty())
        return false;
    // A name with a slash is taken as a path and is not searched for in PATH.
    if (program.find('/') != std::string_view::npos)
        return runnable(std::filesystem::path(program));
    const char* search = std::getenv("PATH");
    // A fixed list is used when PATH is unset, and an empty element means the current folder.
    // Example: "/usr/bin::/bin" tries /usr/bin, then ., then /bin.
    std::string_view folders = search ? search : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        size_t colon = folders.find(':');
        std::string_view folder = folders.substr(0, colon);
        if (runnable(std::filesystem::path(folder.empty() ? "." : folder) / program))
            return true;
        if (colon == std::string_view::npos)
            return false;
        folders = folders.substr(colon + 1);
    }
}

std::optional<std::filesystem::path> home_folder()
{
    // HOME wins when it is set and non-empty; otherwise the password-database entry of the
    // effective user is used.
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home);
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when there is no fixed bound; 16384 bytes are used then.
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
    // This fails when the buffer is too small; canonical then resolves symlinks and relative parts
    // of the path it returns.
    if (_NSGetExecutablePath(path, &size) != 0)
        return make_error("cannot find the running executable");
    auto resolved = std::filesystem::canonical(path, error);
#else
    // /proc/self/exe is a link to the running program, and canonical follows it to the real file.
    auto resolved = std::filesystem::canonical("/proc/self/exe", error);
#endif
    if (error)
        return make_error("cannot find the running executable: " + error.message());
    return resolved;
}

static std::vector<std::string> program_arguments(const std::filesystem::path& executable, const std::vector<std::string>& arguments)
{
    // The executable comes first: both ProgramArguments and Exec take the program as their first
    // item.
    std::vector<std::string> all { executable.string() };
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
}

static Result<void> check_executable(const std::filesystem::path& executable)
{
    std::error_code error;
    // This rejects the empty path that make_system_autostart leaves when the executable cannot be
    // found, as well as relative paths that would depend on the working folder at login.
    if (!executable.is_absolute() || !std::filesystem::exists(executable, error))
        return make_error("the executable path is not an existing absolute path: " + executable.string());
    return {};
}

// Creates the file's folder when it is missing, but not its parents.
static Result<void> ensure_folder(const std::filesystem::path& folder)
{
    // The mode 0777 is reduced by the umask. Any existing entry of that name counts as success,
    // and the write that follows reports any problem.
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
    // The walk goes up until a folder exists or the root is reached; "/" is its own parent, which
    // ends the loop. Example: for /h/u/.config/autostart with only /h/u present, missing_parents
    // is {/h/u/.config}.
    for (auto parent = folder.parent_path(); !parent.empty() && parent != parent.parent_path(); parent = parent.parent_path()) {
        if (std::filesystem::is_directory(parent, error))
            break;
        missing_parents.push_back(parent);
    }
    // Folders are made from the top down, so each mkdir finds its parent in place; EEXIST covers a
    // folder made meanwhile.
    for (auto parent = missing_parents.rbegin(); parent != missing_parents.rend(); ++parent) {
        if (::mkdir(parent->c_str(), 0700) != 0 && errno != EEXIST)
            return make_error("cannot create " + parent->string() + ": " + errno_text(errno));
    }
    return ensure_folder(folder);
}

enum class MissingParents { Fail, Create };

static Result<void> write_entry(const std::filesystem::path& file, std::string_view content, MissingParents parents)
{
    // Fail makes only the entry's own folder, while Create also makes every missing parent folder.
    auto made = parents == MissingParents::Create ? ensure_folder_and_parents(file.parent_path()) : ensure_folder(file.parent_path());
    if (!made)
        return made;
    return write_file_atomically(file, content, 0666);
}

static Result<void> remove_entry(Result<std::filesystem::path> file)
{
    if (!file)
        return file.error();
    // An entry that is already gone counts as removed, so disable() can be repeated.
    if (::unlink(file.value().c_str()) == 0 || errno == ENOENT)
        return {};
    return make_error("cannot remove " + file.value().string() + ": " + errno_text(errno));
}

static Result<bool> entry_exists(Result<std::filesystem::path> file)
{
    if (!file)
        return file.error();
    std::error_code error;
    // exists() follows symlinks, so a dangling link counts as no entry.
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
    // Example: the name "tool" gives <home>/Library/LaunchAgents/tool.plist.
    return *home / "Library" / "LaunchAgents" / (m_name + ".plist");
}

Result<void> LaunchAgentAutostart::enable()
{
    // The path is resolved before the executable is checked, so a missing home folder is reported
    // first; nothing is written unless both succeed.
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
    // For a launch agent the file's existence is the whole answer; its contents are not read.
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
    // Example: with XDG_CONFIG_HOME unset and the home folder /h/u, the result is
    // /h/u/.config/autostart/<name>.desktop.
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
    auto path = file();
    if (!path)
        return path.error();
    auto exists = entry_exists(path.value());
    // An error or a missing file is passed on unchanged.
    if (!exists || !exists.value())
        return exists;
    // A folder or a pipe in the entry's place is no entry a session reads
    // (and a pipe would block the reader).
    std::error_code error;
    // An error here makes is_regular_file report false, so the entry counts as off.
    if (!std::filesystem::is_regular_file(path.value(), error))
        return false;
    // At most 1 MiB is read; a larger file gives an error, not false.
    auto content = read_small_file(path.value(), 1 << 20);
    if (!content)
        return content.error();
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    // An unset XDG_CURRENT_DESKTOP is treated as empty, which turns off only entries that have an
    // OnlyShowIn key.
    return xdg_autostart_entry_is_on(content.value(), desktops ? desktops : "", program_exists);
}

// The class is fixed at compile time: macOS builds get a launch agent, all other builds an XDG
// entry.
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
