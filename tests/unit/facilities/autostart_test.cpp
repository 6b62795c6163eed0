/*
 * Tests the autostart facility at two levels. Pure text functions build a launch-agent plist or an
 * XDG desktop entry, quote Exec arguments, and decide whether an existing entry's text would start
 * the program in the given desktops. LaunchAgentAutostart and XdgAutostart are then driven against
 * real files under a temporary HOME. The AutostartFiles fixture fixes HOME, clears XDG_CONFIG_HOME
 * and XDG_CURRENT_DESKTOP, sets umask 022 and creates an empty executable, so paths and file modes
 * are predictable. expect_switches runs one shared sequence of is_enabled, disable, enable,
 * overwrite and disable against either class.
 */
#include "platform/facilities/autostart.h"

#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace platform;

namespace {

// Inside <string>, '&' and '<' become entities while '"' and '>' are kept as written. Each
// argument becomes its own <string> under ProgramArguments.
TEST(LaunchAgentPlist, IsWrittenByteForByte)
{
    EXPECT_EQ(launch_agent_plist("Vornik", { "/Applications/My \"Apps\" & <Tools>/vornik", "--hidden" }),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n"
        "<dict>\n"
        "  <key>Label</key>\n"
        "  <string>Vornik</string>\n"
        "  <key>AssociatedBundleIdentifiers</key>\n"
        "  <array></array>\n"
        "  <key>ProgramArguments</key>\n"
        "  <array><string>/Applications/My \"Apps\" &amp; &lt;Tools>/vornik</string><string>--hidden</string></array>\n"
        "  <key>RunAtLoad</key>\n"
        "  <true/>\n"
        "</dict>\n"
        "</plist>\n");
}

// Neither the path nor the argument needs quoting, so Exec is just the two joined by one space.
TEST(XdgAutostartEntry, IsWrittenByteForByte)
{
    EXPECT_EQ(xdg_autostart_entry("Vornik", { "/opt/vornik/vornik", "--hidden" }),
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Vornik\n"
        "Exec=/opt/vornik/vornik --hidden\n"
        "X-GNOME-Autostart-enabled=true\n");
}

// An argument without spaces or reserved characters is written as is. Otherwise it is wrapped in
// double quotes, and '"', '`', '$' and '\' get a backslash. Each backslash is then doubled again
// for the file's string escapes, so /a"b becomes "/a\"b" and then "/a\\"b". '%' is doubled whether
// quoted or not. A newline becomes \n, and an empty argument becomes "" so it still counts as one
// argument.
TEST(XdgAutostartEntry, QuotesExecArguments)
{
    struct Case {
        std::string argument;
        std::string written;
    };
    for (const auto& c : std::vector<Case> {
             { "/opt/app", "/opt/app" },
             { "--hidden", "--hidden" },
             { "/My Apps/app", "\"/My Apps/app\"" },
             { "/a\"b", "\"/a\\\\\"b\"" }, // \" inside quotes, then the backslash escaped for the file
             { "/a\\b", "\"/a\\\\\\\\b\"" }, // four backslashes for one
             { "/a$HOME", "\"/a\\\\$HOME\"" },
             { "/a`id`", "\"/a\\\\`id\\\\`\"" },
             { "/a'b", "\"/a'b\"" },
             { "/a&b;c|d", "\"/a&b;c|d\"" },
             { "/100%", "/100%%" },
             { "/50% off", "\"/50%% off\"" },
             { "/a\nb", "\"/a\\nb\"" },
             { "", "\"\"" },
         })
        EXPECT_EQ(desktop_exec_argument(c.argument), c.written) << c.argument;
}

// Hidden and X-GNOME-Autostart-enabled count only as true/false/1/0, and a repeated key takes its
// last value. The desktops string is colon-separated and read left to right: the first desktop
// named in OnlyShowIn or NotShowIn decides. OnlyShowIn with no current desktop is off. The text
// must start its groups with [Desktop Entry]; comments, blank lines and CRLF before or inside it
// are allowed.
TEST(XdgAutostartEntry, IsOnUnlessTheDesktopSwitchedItOff)
{
    const std::string entry = xdg_autostart_entry("Vornik", { "/opt/vornik/vornik", "--hidden" });
    struct Case {
        std::string content;
        std::string desktops;
        bool on;
    };
    for (const auto& c : std::vector<Case> {
             { entry, "", true },
             { entry, "GNOME", true },
             // The switches that desktops' settings write.
             { entry + "Hidden=true\n", "", false },
             { entry + "Hidden = true\n", "", false },
             { entry + "Hidden=1\n", "", false },
             { entry + "Hidden=false\n", "", true },
             { entry + "Hidden=yes\n", "", true }, // not a boolean: ignored
             { entry + "Hidden[de]=true\n", "", true }, // localised keys are other keys
             { "[Desktop Entry]\nHidden=true\nType=Application\nExec=/opt/vornik/vornik --hidden\n", "", false },
             { "[Desktop Entry]\nX-GNOME-Autostart-enabled=true\nX-GNOME-Autostart-enabled=false\nExec=x\n", "", false }, // the last wins
             { "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\nX-GNOME-Autostart-enabled=true\nExec=x\n", "", true },
             { "[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=0\n", "", false },
             // Keys of other groups are not the entry's.
             { entry + "[Desktop Action hide]\nHidden=true\n", "", true },
             { entry + "# Hidden=true\n", "", true },
             // Only in, and not in, this session's desktops (first match decides).
             { entry + "OnlyShowIn=GNOME;XFCE;\n", "XFCE", true },
             { entry + "OnlyShowIn=GNOME;XFCE;\n", "KDE", false },
             { entry + "OnlyShowIn=GNOME;\n", "", false },
             { entry + "OnlyShowIn=GNOME;\n", "ubuntu:GNOME", true },
             { entry + "NotShowIn=KDE;\n", "KDE", false },
             { entry + "NotShowIn=KDE;\n", "GNOME", true },
             { entry + "NotShowIn=KDE;\n", "", true },
             { entry + "NotShowIn=KDE;\nOnlyShowIn=GNOME;\n", "GNOME:KDE", true },
             { entry + "NotShowIn=KDE;\nOnlyShowIn=GNOME;\n", "KDE:GNOME", false },
             // Lists written by hand often lack the closing ";": the last item still counts.
             { entry + "OnlyShowIn=GNOME\n", "GNOME", true },
             { entry + "OnlyShowIn=GNOME\n", "KDE", false },
             { entry + "OnlyShowIn=KDE;GNOME\n", "ubuntu:GNOME", true },
             { entry + "NotShowIn=KDE\n", "KDE", false },
             { entry + "NotShowIn=GNOME;KDE\n", "KDE", false },
             { entry + "NotShowIn=KDE\n", "GNOME", true },
             { entry + "OnlyShowIn=X\\;Y\n", "X;Y", true }, // an escaped ";" is part of the name
             { entry + "OnlyShowIn=X\\;Y\n", "X", false },
             // A program that must exist for the entry to run.
             { entry + "TryExec=/opt/vornik/vornik\n", "", true },
             { entry + "TryExec=/opt/gone/vornik\n", "", false },
             { entry + "TryExec=/opt/my\\sapps/vornik\n", "", true },
             // Text that no session reads as a desktop entry starts nothing.
             { "", "", false },
             { "edited", "", false },
             { "Exec=/opt/vornik/vornik\n", "", false },
             { "[Desktop Action x]\nExec=y\n" + entry, "", false },
             { "[Desktop Entry\nExec=x\n", "", false },
             { "# written by hand\n\n[Desktop Entry]\r\nExec=x\r\n", "", true },
         }) {
        // The existence check is injected, so TryExec cases never touch the file system. Only
        // these two paths exist, the second being what "\s" unescapes to.
        bool on = xdg_autostart_entry_is_on(c.content, c.desktops, [](std::string_view program) {
            return program == "/opt/vornik/vornik" || program == "/opt/my apps/vornik";
        });
        EXPECT_EQ(on, c.on) << c.content << " in " << c.desktops;
    }
}

// A folder is not a program. A bare name is searched along PATH, passing over the folder that does
// not exist to find "sh" in /bin.
TEST(XdgAutostartEntry, ProgramExistsByPathOrOnThePath)
{
    ScopedEnv path("PATH", "/nonexistent:/bin");
    EXPECT_TRUE(program_exists("/bin/sh"));
    EXPECT_TRUE(program_exists("sh"));
    EXPECT_FALSE(program_exists("/bin")); // a folder
    EXPECT_FALSE(program_exists("/bin/no-such-program"));
    EXPECT_FALSE(program_exists("no-such-program"));
    EXPECT_FALSE(program_exists(""));
}

// Runs each test against a throwaway HOME with the XDG and desktop variables empty.
class AutostartFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A known umask makes the expected 0644 and 0755 modes hold wherever the tests run;
        // TearDown puts the old mask back.
        m_old_umask = ::umask(022);
        std::filesystem::create_directory(home / "bin");
        write_file(home / "bin" / "app", "");
    }
    void TearDown() override { ::umask(m_old_umask); }

    TempDir home;
    // Members are initialised in declaration order, so `home` exists before HOME points at it and
    // before `executable` is built from it.
    ScopedEnv home_variable { "HOME", home.path().string() };
    ScopedEnv no_xdg { "XDG_CONFIG_HOME", "" };
    ScopedEnv no_desktop { "XDG_CURRENT_DESKTOP", "" };
    // The file is empty because only its existence and absolute path matter to enable.
    std::filesystem::path executable = home / "bin" / "app";

private:
    mode_t m_old_umask { 022 };
};

// Starts from no entry; disabling then must still succeed. enable must write exactly `content`
// with mode 0644 into a 0755 folder. A hand-edited file is replaced whole.
void expect_switches(Autostart& autostart, const std::filesystem::path& file, const std::string& content)
{
    EXPECT_FALSE(autostart.is_enabled().value());
    ASSERT_TRUE(autostart.disable()) << "disabling when there is nothing succeeds";

    auto enabled = autostart.enable();
    ASSERT_TRUE(enabled) << enabled.error().message;
    EXPECT_TRUE(autostart.is_enabled().value());
    EXPECT_EQ(read_file(file), content);
    struct stat status;
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0755u);

    write_file(file, "edited");
    ASSERT_TRUE(autostart.enable());
    EXPECT_EQ(read_file(file), content);
    // Exactly one directory entry after rewriting shows nothing besides the entry file is left in
    // the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);

    ASSERT_TRUE(autostart.disable());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(autostart.is_enabled().value());
}

TEST_F(AutostartFiles, LaunchAgentSwitches)
{
    // Only ~/Library is made, so enable must create LaunchAgents itself.
    std::filesystem::create_directory(home / "Library");
    LaunchAgentAutostart autostart("Vornik", executable, { "--hidden" });
    auto file = home / "Library" / "LaunchAgents" / "Vornik.plist";
    EXPECT_EQ(autostart.file().value(), file);
    expect_switches(autostart, file, launch_agent_plist("Vornik", { executable.string(), "--hidden" }));
}

// With ~/Library missing, enable fails and creates nothing above the last folder.
TEST_F(AutostartFiles, LaunchAgentCreatesOnlyTheLastFolder)
{
    LaunchAgentAutostart autostart("Vornik", executable, { "--hidden" });
    EXPECT_FALSE(autostart.enable());
    EXPECT_FALSE(std::filesystem::exists(home / "Library"));
}

TEST_F(AutostartFiles, XdgEntrySwitches)
{
    std::filesystem::create_directory(home / ".config");
    XdgAutostart autostart("Vornik", executable, { "--hidden" });
    auto file = home / ".config" / "autostart" / "Vornik.desktop";
    EXPECT_EQ(autostart.file().value(), file);
    expect_switches(autostart, file, xdg_autostart_entry("Vornik", { executable.string(), "--hidden" }));
}

// An entry the desktop switched off reads as off. enable then rewrites the fresh text rather than
// keeping the switch.
TEST_F(AutostartFiles, XdgEntrySwitchedOffByTheDesktopIsOffAndEnablingWritesItAfresh)
{
    XdgAutostart autostart("Vornik", executable, { "--hidden" });
    auto file = home / ".config" / "autostart" / "Vornik.desktop";
    const std::string fresh = xdg_autostart_entry("Vornik", { executable.string(), "--hidden" });
    for (const std::string& switched_off : { fresh + "Hidden=true\n", fresh + "X-GNOME-Autostart-enabled=false\n" }) {
        std::filesystem::create_directories(file.parent_path());
        write_file(file, switched_off);
        EXPECT_FALSE(autostart.is_enabled().value()) << switched_off;
        ASSERT_TRUE(autostart.enable());
        EXPECT_EQ(read_file(file), fresh);
        EXPECT_TRUE(autostart.is_enabled().value());
    }

    // Something in the entry's place that is not a file is no entry.
    ASSERT_TRUE(autostart.disable());
    // A directory and then a FIFO at the entry's path both read as off, with a value rather than
    // an error. The FIFO case returning at all shows the check does not wait on a pipe that has no
    // writer.
    std::filesystem::create_directory(file);
    EXPECT_FALSE(autostart.is_enabled().value());
    std::filesystem::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_FALSE(autostart.is_enabled().value());
}

TEST_F(AutostartFiles, XdgEntryCreatesAMissingConfigFolder)
{
    // A new user has no ~/.config yet; launch at login must still work.
    XdgAutostart autostart("Vornik", executable, { "--hidden" });
    ASSERT_TRUE(autostart.enable());
    EXPECT_TRUE(std::filesystem::exists(home / ".config" / "autostart" / "Vornik.desktop"));
    // ~/.config is created 0700, tighter than the 0755 the fixture's umask would give.
    struct stat status { };
    ASSERT_EQ(::stat((home / ".config").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(AutostartFiles, XdgEntryFollowsXdgConfigHome)
{
    std::filesystem::create_directory(home / "elsewhere");
    ScopedEnv xdg("XDG_CONFIG_HOME", (home / "elsewhere").string());
    XdgAutostart autostart("Vornik", executable, { "--hidden" });
    ASSERT_TRUE(autostart.enable());
    EXPECT_TRUE(std::filesystem::exists(home / "elsewhere" / "autostart" / "Vornik.desktop"));

    // Changing the variable after construction changes file(), so the path is worked out on each
    // call. A relative value falls back to HOME/.config.
    ScopedEnv relative("XDG_CONFIG_HOME", "relative/path"); // invalid, so ignored
    EXPECT_EQ(autostart.file().value(), home / ".config" / "autostart" / "Vornik.desktop");
}

TEST_F(AutostartFiles, EnableNeedsAnExistingAbsoluteExecutable)
{
    std::filesystem::create_directory(home / ".config");
    // A relative path, a missing file and an empty path each make enable fail and leave is_enabled
    // false.
    for (const std::filesystem::path& path : { std::filesystem::path("bin/app"), home / "bin" / "missing", std::filesystem::path() }) {
        XdgAutostart autostart("Vornik", path, { "--hidden" });
        EXPECT_FALSE(autostart.enable()) << path;
        EXPECT_FALSE(autostart.is_enabled().value());
    }
}

TEST(SystemAutostart, UsesTheRealExecutable)
{
    // The path must be absolute and already canonical, naming this test binary.
    auto executable = current_executable();
    ASSERT_TRUE(executable);
    EXPECT_TRUE(executable.value().is_absolute());
    EXPECT_EQ(executable.value(), std::filesystem::canonical(executable.value()));
    EXPECT_EQ(executable.value().filename(), "facilities_unit_tests");
}

} // namespace
