/*
 * Tests the window-state file format, its loading and saving on disk, the monitor and size
 * geometry, and the WindowStateKeeper that restores windows and tracks their later changes. The
 * TestWindow fake answers queries from fields the test sets directly and appends each
 * state-changing call to a journal, so a restore's effect is checked as an ordered list of
 * strings. Keeper tests call restore() first, because that is where the keeper registers its one
 * listener; later changes are simulated by editing the fake's fields and then dispatching events
 * by hand. Keeper tests that use a path under /nonexistent never write a file; the file tests use
 * a TempDir.
 */
#include "platform/facilities/window_state.h"

#include "temp_dir.h"

#include <csignal>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

using namespace platform;

namespace {

// A window whose state the test sets directly and whose changing
// operations are written to a journal. One operation can be made to fail.
class TestWindow final : public Window {
public:
    explicit TestWindow(std::string label = "main")
        : m_label(std::move(label))
    {
    }

    // Outer top-left corner; inner_position() adds title_bar to y, so by default the inner
    // top-left is (10, 50) while the recorded position is this outer (10, 20).
    PhysicalPosition outer { 10, 20 };
    // Signed so a test can put the inner top above the outer top; inner_size() treats a negative
    // value as zero before the unsigned subtraction.
    int32_t title_bar { 30 }; // inner top less outer top
    // Subtracted once from the width, so a value of 2 stands for two 1-pixel sides.
    uint32_t side_borders { 0 }; // left and right together, as a framing window manager draws them
    uint32_t bottom_border { 0 };
    // With the default 30-pixel title bar this gives an inner size of 800x600, the same size as
    // saved_state().
    PhysicalSize outer_extent { 800, 630 };
    // Reported as they stand by the is_* queries; tests flip them between dispatches to mimic a
    // window manager changing the window without any operation being called.
    bool maximized { false }, minimized { false }, visible { true }, decorated { true }, fullscreen { false }, resizable { true };
    // Prefix of the operation that fails; empty means none fails, and "decorations" matches both
    // "decorations on" and "decorations off".
    std::string failing;
    // Every operation is recorded, including one that fails, so a restore that stops early ends
    // its journal with the failing call.
    std::vector<std::string> journal;
    // Filled by add_event_listener(); a restored window gets exactly one, and a denied window gets
    // none.
    std::vector<WindowEventListener> listeners;

    // Calls each listener synchronously in registration order, so the keeper's state can be read
    // right after this returns.
    void dispatch(const WindowEvent& event)
    {
        for (auto& listener : listeners)
            listener(event);
    }

    const std::string& label() const override { return m_label; }
    Result<void> show() override { return act("show"); }
    Result<void> hide() override { return act("hide"); }
    Result<void> set_focus() override { return act("set_focus"); }
    Result<void> unminimize() override { return act("unminimize"); }
    Result<void> navigate(const Url&) override { return act("navigate"); }
    Result<void> set_ignore_cursor_events(bool) override { return act("set_ignore_cursor_events"); }
    Result<void> start_dragging() override { return act("start_dragging"); }
    // Never fails and is not journaled, so journals hold only changes to the window itself.
    Result<void> add_event_listener(WindowEventListener listener) override
    {
        listeners.push_back(std::move(listener));
        return {};
    }

    Result<PhysicalPosition> outer_position() override { return outer; }
    Result<PhysicalPosition> inner_position() override { return PhysicalPosition { outer.x, outer.y + title_bar }; }
    Result<PhysicalSize> outer_size() override { return outer_extent; }
    // Example: sides 2, title bar 22, bottom 4 on an 800x630 frame gives 798 by 604.
    Result<PhysicalSize> inner_size() override
    {
        return PhysicalSize { outer_extent.width - side_borders, outer_extent.height - uint32_t(std::max(title_bar, 0)) - bottom_border };
    }
    // A factor of 1 keeps physical and logical sizes equal, so the expected numbers need no
    // scaling.
    Result<double> scale_factor() override { return 1.0; }
    Result<bool> is_maximized() override { return maximized; }
    Result<bool> is_minimized() override { return minimized; }
    Result<bool> is_visible() override { return visible; }
    Result<bool> is_decorated() override { return decorated; }
    Result<bool> is_fullscreen() override { return fullscreen; }
    Result<bool> is_resizable() override { return resizable; }

    // Arguments are written into the journal text, which is what the restore tests compare, for
    // example "position 100,120".
    Result<void> set_decorations(bool on) override { return act("decorations " + std::string(on ? "on" : "off")); }
    Result<void> set_position(PhysicalPosition p) override { return act("position " + std::to_string(p.x) + "," + std::to_string(p.y)); }
    Result<void> set_size(PhysicalSize s) override { return act("size " + std::to_string(s.width) + "x" + std::to_string(s.height)); }
    Result<void> maximize() override { return act("maximize"); }
    Result<void> set_fullscreen(bool on) override { return act("fullscreen " + std::string(on ? "on" : "off")); }

private:
    // Records the operation before checking for failure, so the failing call still shows in the
    // journal.
    Result<void> act(std::string operation)
    {
        journal.push_back(operation);
        if (!failing.empty() && operation.starts_with(failing))
            return make_error(operation + " failed");
        return {};
    }

    std::string m_label;
};

// A single 1920x1080 display at the origin: saved_state()'s (100, 120) lies on it, while an x of
// 5000 does not.
const std::vector<Monitor> one_monitor = { Monitor { { 0, 0 }, { 1920, 1080 } } };

// Fields in the serialized key order: width 800, height 600, x 100, y 120, prev_x 40, prev_y 50,
// then maximized, visible, decorated and fullscreen.
WindowState saved_state()
{
    return WindowState { 800, 600, 100, 120, 40, 50, false, true, true, false };
}

// The writer's layout is fixed: two-space indentation, keys always in this order, ": " after each
// key and no trailing newline; an empty map becomes "{}" with nothing inside.
TEST(WindowStateFile, WritesTheFixedLayout)
{
    WindowStates states { { "main", WindowState { 800, 600, -5, 7, 1, 2, false, true, true, false } } };
    EXPECT_EQ(serialize_window_states(states),
        "{\n"
        "  \"main\": {\n"
        "    \"width\": 800,\n"
        "    \"height\": 600,\n"
        "    \"x\": -5,\n"
        "    \"y\": 7,\n"
        "    \"prev_x\": 1,\n"
        "    \"prev_y\": 2,\n"
        "    \"maximized\": false,\n"
        "    \"visible\": true,\n"
        "    \"decorated\": true,\n"
        "    \"fullscreen\": false\n"
        "  }\n"
        "}");
    EXPECT_EQ(serialize_window_states({}), "{}");
}

// A label containing a quote is escaped as \" when written and read back unchanged; every entry
// but the last is followed by a comma after its closing brace.
TEST(WindowStateFile, SeparatesEntriesWithCommas)
{
    WindowStates states { { "a", WindowState {} }, { "b\"", WindowState {} } };
    std::string text = serialize_window_states(states);
    EXPECT_NE(text.find("  },\n  \"b\\\"\": {\n"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("  }\n}"));
    EXPECT_EQ(parse_window_states(text), states);
}

TEST(WindowStateFile, ReadsBackWhatItWrites)
{
    // Extremes of each field type: the largest unsigned 32-bit width, the smallest and largest
    // signed 32-bit x and y, and a negative prev_x.
    WindowStates states {
        { "main", WindowState { 4294967295u, 0, -2147483647 - 1, 2147483647, -1, 1, true, false, false, true } },
    };
    EXPECT_EQ(parse_window_states(serialize_window_states(states)), states);
    EXPECT_EQ(parse_window_states("{}"), WindowStates {});
    // Layout does not matter to the reader.
    EXPECT_EQ(parse_window_states(R"({"m":{"fullscreen":false,"decorated":true,"visible":true,"maximized":false,
        "prev_y":0,"prev_x":0,"y":0,"x":0,"height":2,"width":1}})"),
        (WindowStates { { "m", WindowState { 1, 2 } } }));
}

// Serializes the single saved_state() entry and swaps the first match of replace for with; an
// empty replace returns the text untouched.
std::string entry_with(const std::string& replace, const std::string& with)
{
    std::string text = serialize_window_states({ { "main", saved_state() } });
    if (!replace.empty()) {
        size_t at = text.find(replace);
        // Aborts when the pattern is not in the text; otherwise a mistyped case would test the
        // unchanged valid document, which silently passes in the ignored-keys test.
        if (at == std::string::npos)
            std::abort();
        text.replace(at, replace.size(), with);
    }
    return text;
}

TEST(WindowStateFile, RefusesAnythingOutOfForm)
{
    struct Case {
        const char* name;
        std::string text;
    };
    // A fixed byte pattern rather than real randomness, so a failure reproduces the same way every
    // run.
    std::string random_bytes;
    for (int i = 0; i < 512; ++i)
        random_bytes.push_back(static_cast<char>((i * 73 + 11) % 256));
    // Each case changes one thing in an otherwise valid file, and the whole file must be refused.
    for (const auto& c : std::vector<Case> {
             { "missing key", entry_with("    \"fullscreen\": false\n", "") },
             { "missing key, fixed comma", entry_with(",\n    \"fullscreen\": false", "") },
             { "repeated key", entry_with("\"x\": 100,", "\"x\": 100, \"x\": 100,") },
             { "repeated key after an unknown one", entry_with("\"x\": 100,", "\"x\": 100, \"z\": 1, \"x\": 100,") },
             { "missing key beside an unknown one", entry_with("    \"fullscreen\": false\n", "    \"zoom\": false\n") },
             { "unknown key at the top level", entry_with("  \"main\": {", "  \"version\": 2,\n  \"main\": {") },
             { "unknown key's value unclosed", entry_with("\"x\": 100,", "\"x\": 100, \"z\": [1, {\"a\": 2},") },
             { "string number", entry_with("\"width\": 800", "\"width\": \"800\"") },
             { "float number", entry_with("\"width\": 800", "\"width\": 800.0") },
             { "null", entry_with("\"x\": 100", "\"x\": null") },
             { "number for flag", entry_with("\"visible\": true", "\"visible\": 1") },
             { "negative width", entry_with("\"width\": 800", "\"width\": -1") },
             { "width over 32 bits", entry_with("\"width\": 800", "\"width\": 4294967296") },
             { "x over 32 bits", entry_with("\"x\": 100", "\"x\": 2147483648") },
             { "x under 32 bits", entry_with("\"x\": 100", "\"x\": -2147483649") },
             { "entry not an object", "{\"main\": [1, 2]}" },
             { "top level array", "[]" },
             { "top level number", "1" },
             { "trailing bytes", entry_with("", "") + "x" },
             { "two documents", "{}{}" },
             { "empty", "" },
             { "nested deeper", entry_with("\"x\": 100", "\"x\": {\"y\": 1}") },
             { "random bytes", random_bytes },
             { "invalid utf-8 label", "{\"m\xff\": {}}" },
         }) {
        // The parse result is tested as a bool; on a wrong acceptance the case name and the text
        // are printed.
        EXPECT_FALSE(parse_window_states(c.text)) << c.name << "\n"
                                                  << c.text;
    }
}

// Unknown keys inside an entry are skipped whatever their value, as long as all ten known keys
// each appear exactly once.
TEST(WindowStateFile, UnknownKeysOfAnEntryAreIgnored)
{
    struct Case {
        const char* name;
        std::string text;
    };
    for (const auto& c : std::vector<Case> {
             { "number", entry_with("\"x\": 100,", "\"x\": 100, \"z\": 1,") },
             { "first", entry_with("\"width\": 800,", "\"tag\": \"a\", \"width\": 800,") },
             { "last", entry_with("\"fullscreen\": false", "\"fullscreen\": false, \"monitor\": \"DP-1\"") },
             { "every kind of value", entry_with("\"x\": 100,", "\"x\": 100, \"s\": \"}\", \"f\": 1.5, \"n\": null, \"b\": true, \"i\": -3,") },
             { "nested containers", entry_with("\"x\": 100,", "\"x\": 100, \"o\": {\"x\": [1, {\"width\": 2}, []], \"y\": {}}, \"a\": [[{}]],") },
             { "repeated unknown key", entry_with("\"x\": 100,", "\"x\": 100, \"z\": 1, \"z\": 2,") },
             { "a known name inside an unknown value", entry_with("\"y\": 120,", "\"y\": 120, \"old\": {\"x\": 5, \"fullscreen\": true},") },
         }) {
        auto states = parse_window_states(c.text);
        ASSERT_TRUE(states) << c.name << "\n"
                            << c.text;
        // Comparing with the untouched saved_state() shows that no skipped value leaked into a
        // known field, for example the nested x of 5 did not replace 100.
        EXPECT_EQ(*states, (WindowStates { { "main", saved_state() } })) << c.name;
    }
}

TEST(WindowStateFile, RepeatedLabelIsRefused)
{
    std::string entry = serialize_window_states({ { "main", saved_state() } });
    // The serialized text starts with "{" and ends with "}" with no trailing newline, so dropping
    // one byte from each end leaves just the "main" entry.
    std::string body = entry.substr(1, entry.size() - 2); // without the outer braces
    EXPECT_TRUE(parse_window_states("{" + body + "}"));
    // Joining that entry twice gives two "main" labels, and the whole file is refused.
    EXPECT_FALSE(parse_window_states("{" + body + "," + body + "}"));
}

TEST(WindowStateFile, LoadingIgnoresBadFilesWhole)
{
    TempDir dir;
    // A missing file loads as an empty map, not as an error.
    EXPECT_TRUE(load_window_states(dir / "missing.json").empty());

    write_file(dir / "good.json", serialize_window_states({ { "main", saved_state() } }));
    EXPECT_EQ(load_window_states(dir / "good.json").at("main"), saved_state());

    // 2 << 20 is 2 MiB of spaces, which are valid JSON whitespace; only the size is wrong, so
    // refusal shows a size cap below about 2 MiB plus the entry.
    write_file(dir / "huge.json", serialize_window_states({ { "main", saved_state() } }) + std::string(2 << 20, ' '));
    EXPECT_TRUE(load_window_states(dir / "huge.json").empty());

    std::filesystem::create_directory(dir / "folder.json");
    // A directory with the file's name also yields an empty map.
    EXPECT_TRUE(load_window_states(dir / "folder.json").empty());
}

TEST(WindowStateFile, SavingCreatesFoldersAndReplacesTheFile)
{
    TempDir dir;
    auto file = dir / "a" / "b" / ".window-state.json";
    // The save creates both missing folders a and b before writing.
    ASSERT_TRUE(save_window_states(file, {}));
    EXPECT_EQ(read_file(file), "{}");
    WindowStates states { { "main", saved_state() } };
    ASSERT_TRUE(save_window_states(file, states));
    EXPECT_EQ(read_file(file), serialize_window_states(states));
    // Nothing but the file is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

TEST(WindowStateFile, FailedSaveLeavesThePreviousFile)
{
    TempDir dir;
    auto file = dir / ".window-state.json";
    std::string previous = serialize_window_states({ { "main", saved_state() } });
    write_file(file, previous);

    // Make every write beyond a few bytes fail, as a full disk would.
    rlimit old_limit;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The serialized states are far longer than 16 bytes, so this save fails partway through the
    // write.
    auto saved = save_window_states(file, { { "main", WindowState { 1, 2, 3, 4, 5, 6, true, false, false, true } } });
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(saved);
    // The earlier file was written before the limit was set and must still hold exactly its old
    // bytes.
    EXPECT_EQ(read_file(file), previous);
    // A single entry means the half-written temporary file was removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A process id that no process has: a child that has ended and been reaped.
pid_t ended_process_id()
{
    // Only the child takes the zero branch; _exit ends it without running the parent's exit
    // handlers or flushing its copied output buffers.
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(WindowStateFile, SaveAndLoadRemoveLeftoversOfKilledSaves)
{
    // folder makes a directory instead of a file, old sets the times an hour back, and removed is
    // the expected outcome.
    struct Entry {
        std::string name;
        bool folder;
        bool old;
        bool removed;
    };
    const std::string gone = std::to_string(ended_process_id());
    const std::string live = "1"; // init is always there
    const std::string self = std::to_string(::getpid());
    // Rules the cases encode: a name of the file's own name plus ".tmp-<pid>-<number>" is removed
    // when the pid has ended, or when it is old and the pid is alive; the test's own pid is never
    // touched; other suffixes, pid 0, directories and other prefixes stay even when old.
    const std::vector<Entry> entries = {
        { ".window-state.json.tmp-" + gone + "-0", false, false, true },
        { ".window-state.json.tmp-" + gone + "-17", false, false, true },
        { ".window-state.json.tmp-" + live + "-0", false, true, true }, // old: the id has been reused
        { ".window-state.json.tmp-" + live + "-1", false, false, false }, // a save in progress elsewhere
        { ".window-state.json.tmp-" + self + "-99", false, false, false }, // ours
        { ".window-state.json.tmp-" + gone + "-0x", false, true, false },
        { ".window-state.json.tmp-" + gone, false, true, false },
        { ".window-state.json.tmp-", false, true, false },
        { ".window-state.json.tmp-0-0", false, true, false },
        { ".window-state.json.tmp-" + gone + "-1", true, true, false }, // not a file
        { "x.window-state.json.tmp-" + gone + "-0", false, true, false },
        { "other.json.tmp-" + gone + "-0", false, true, false },
        { ".window-state.json.bak", false, true, false },
    };
    // The same leftovers are checked twice, once cleared by a save and once by a keeper's load.
    for (bool by_load : { false, true }) {
        TempDir dir;
        auto file = dir / ".window-state.json";
        write_file(file, serialize_window_states({ { "main", saved_state() } }));
        std::filesystem::create_directory(dir / "sub");
        // A matching leftover one folder down shows that only the state file's own folder is
        // scanned.
        write_file(dir / "sub" / (".window-state.json.tmp-" + gone + "-0"), "{");
        for (const Entry& entry : entries) {
            auto path = dir / entry.name;
            if (entry.folder)
                std::filesystem::create_directory(path);
            else
                write_file(path, "{\n  \"main\"");
            if (entry.old) {
                // Sets both access and modification times to one hour ago.
                struct utimbuf times { ::time(nullptr) - 3600, ::time(nullptr) - 3600 };
                ASSERT_EQ(::utime(path.c_str(), &times), 0);
            }
        }

        if (by_load) {
            WindowStateKeeper keeper({}, file);
            keeper.load();
            EXPECT_EQ(keeper.states().at("main"), saved_state()) << "the file itself is read as ever";
        } else {
            ASSERT_TRUE(save_window_states(file, { { "main", saved_state() } }));
        }

        for (const Entry& entry : entries)
            EXPECT_EQ(std::filesystem::exists(dir / entry.name), !entry.removed) << (by_load ? "load: " : "save: ") << entry.name;
        EXPECT_TRUE(std::filesystem::exists(dir / "sub" / (".window-state.json.tmp-" + gone + "-0"))) << "other folders are left alone";
        // Both ways the real file ends up with the same content: the save rewrote identical text
        // and the load did not change it.
        EXPECT_EQ(read_file(file), serialize_window_states({ { "main", saved_state() } }));
    }
}

// A window counts when one of its corner pixels lies on a monitor; the far corner is position plus
// size minus one, and each monitor covers its origin up to but not including origin plus size.
TEST(WindowStateGeometry, CornerOnSomeMonitor)
{
    struct Case {
        PhysicalPosition position;
        PhysicalSize size;
        bool on;
    };
    std::vector<Monitor> monitors = { Monitor { { 0, 0 }, { 1920, 1080 } }, Monitor { { 1920, 0 }, { 1280, 1024 } } };
    for (const auto& c : std::vector<Case> {
             { { 100, 100 }, { 800, 600 }, true },
             { { -700, -500 }, { 800, 600 }, true }, // bottom-right corner on the first
             { { 3100, 1000 }, { 800, 600 }, true }, // top-left on the second
             { { -800, 100 }, { 800, 600 }, false }, // touches the left edge, covers nothing
             { { -799, 100 }, { 800, 600 }, true }, // its last column on the first's first
             { { 100, -600 }, { 800, 600 }, false }, // touches the top edge, covers nothing
             { { 100, -599 }, { 800, 600 }, true }, // its last row on the first's first
             { { 100, 1080 }, { 800, 600 }, false }, // just below
             { { 100, 1079 }, { 800, 600 }, true }, // the first's last row
             // A corner exactly on a right or bottom edge lies outside.
             { { 3200, 500 }, { 800, 600 }, false }, // on the second's right edge
             { { 3199, 500 }, { 800, 600 }, true }, // its last column
             { { 2000, 1024 }, { 800, 600 }, false }, // on the second's bottom edge
             { { 2000, 1023 }, { 800, 600 }, true }, // its last row
             { { 3200, 1024 }, { 1, 1 }, false }, // on its bottom-right corner
             { { 3199, 1023 }, { 1, 1 }, true },
             { { 2000, 1050 }, { 800, 600 }, false }, // below the shorter second, beside the first: inside neither
             { { 5000, 5000 }, { 800, 600 }, false },
             { { -2147483647 - 1, 0 }, { 4294967295u, 10 }, false }, // corners far outside on both sides
         })
        EXPECT_EQ(is_on_some_monitor(c.position, c.size, monitors), c.on) << c.position.x << "," << c.position.y;
    // With no monitors nothing is on a monitor.
    EXPECT_FALSE(is_on_some_monitor({ 0, 0 }, { 10, 10 }, {}));
}

TEST(WindowStateGeometry, RecordedSizeLeavesOutTheTitleBar)
{
    TestWindow window;
    // 630 less the 30-pixel title bar gives 600.
    EXPECT_EQ(recorded_size(window).value(), (PhysicalSize { 800, 600 }));
    window.title_bar = 0;
    EXPECT_EQ(recorded_size(window).value(), (PhysicalSize { 800, 630 }));
    window.title_bar = -15; // inner above outer counts as none
    EXPECT_EQ(recorded_size(window).value(), (PhysicalSize { 800, 630 }));
}

// The size is the one that set_size() takes back, so a window that is saved
// and restored keeps its size, whatever frame the window manager draws.
TEST(WindowStateGeometry, RecordedSizeIsTheInnerSizeUnderAnyFrame)
{
    struct Case {
        const char* name;
        int32_t title_bar;
        uint32_t side_borders, bottom_border;
        PhysicalSize recorded;
    };
    for (const auto& c : std::vector<Case> {
             { "no frame", 0, 0, 0, { 800, 630 } },
             { "title bar only", 30, 0, 0, { 800, 600 } },
             { "title bar, sides and bottom", 22, 2, 4, { 798, 604 } },
             { "thick sides", 30, 16, 8, { 784, 592 } },
         }) {
        TestWindow window;
        window.title_bar = c.title_bar;
        window.side_borders = c.side_borders;
        window.bottom_border = c.bottom_border;
        EXPECT_EQ(recorded_size(window).value(), c.recorded) << c.name;

        // A round trip: what is saved is what the restore asks for.
        WindowStateKeeper keeper({}, "/nonexistent/state.json");
        keeper.restore(window, one_monitor);
        WindowState saved = keeper.states().at("main");
        TestWindow restored;
        // A second keeper given that entry restores a fresh default window; its journal must ask
        // for exactly the recorded size.
        WindowStateKeeper next({}, "/nonexistent/state.json");
        next.set_states({ { "main", saved } });
        next.restore(restored, one_monitor);
        EXPECT_NE(std::find(restored.journal.begin(), restored.journal.end(),
                      "size " + std::to_string(c.recorded.width) + "x" + std::to_string(c.recorded.height)),
            restored.journal.end())
            << c.name;
    }
}

// saved is nullopt when the keeper has no entry, failing is the prefix passed to TestWindow, and
// journal is the expected call list.
struct RestoreCase {
    const char* name;
    std::optional<WindowState> saved;
    std::string failing;
    std::vector<std::string> journal;
};

// Lets gtest show the case name in failure messages instead of raw bytes.
void PrintTo(const RestoreCase& restore_case, std::ostream* out) { *out << restore_case.name; }

class WindowStateRestore : public ::testing::TestWithParam<RestoreCase> { };

TEST_P(WindowStateRestore, AppliesInOrder)
{
    const RestoreCase& c = GetParam();
    // "buddy" is denied, but "main" is not, so the window is restored.
    WindowStateKeeper keeper({ "buddy" }, "/nonexistent/state.json");
    if (c.saved)
        keeper.set_states({ { "main", *c.saved } });
    TestWindow window;
    window.failing = c.failing;
    keeper.restore(window, one_monitor);
    EXPECT_EQ(window.journal, c.journal);
    // An entry exists afterwards even when an operation failed, and exactly one listener is
    // registered.
    EXPECT_TRUE(keeper.states().contains("main"));
    EXPECT_EQ(window.listeners.size(), 1u);
}

// Takes the state by value, applies the change and returns the copy, so each case can vary one
// field of a shared base.
WindowState with(WindowState state, auto change)
{
    change(state);
    return state;
}

// Applied order: decorations, position, size, maximize, full screen, then show and set_focus; the
// case name doubles as the test name.
INSTANTIATE_TEST_SUITE_P(Cases, WindowStateRestore,
    ::testing::Values(
        RestoreCase { "no_entry", std::nullopt, "", { "show", "set_focus" } },
        RestoreCase { "default_entry", WindowState {}, "", { "show", "set_focus" } },
        RestoreCase { "default_entry_hidden_start", WindowState {}, "show", { "show", "set_focus" } },
        RestoreCase { "saved", saved_state(), "", { "decorations on", "position 100,120", "size 800x600", "fullscreen off", "show", "set_focus" } },
        RestoreCase { "off_display", with(saved_state(), [](auto& s) { s.x = 5000; }), "", { "decorations on", "size 800x600", "fullscreen off", "show", "set_focus" } },
        RestoreCase { "maximized_uses_prev", with(saved_state(), [](auto& s) { s.maximized = true; }), "", { "decorations on", "position 40,50", "size 800x600", "maximize", "fullscreen off", "show", "set_focus" } },
        RestoreCase { "hidden_never_hides", with(saved_state(), [](auto& s) { s.visible = false; s.decorated = false; s.fullscreen = true; }), "", { "decorations off", "position 100,120", "size 800x600", "fullscreen on" } },
        RestoreCase { "first_failure_ends", saved_state(), "size", { "decorations on", "position 100,120", "size 800x600" } },
        RestoreCase { "failing_decorations", saved_state(), "decorations", { "decorations on" } }),
    [](const auto& info) { return std::string(info.param.name); });

// Maximized on one display and sent to another, the window comes back
// maximized on the display it was on, from its normal place moved there.
TEST(WindowStateKeeperTest, MaximizedWindowComesBackOnItsDisplay)
{
    const std::vector<Monitor> two_displays = { Monitor { { 0, 0 }, { 1920, 1080 } }, Monitor { { 1920, 0 }, { 1920, 1080 } } };
    struct Case {
        const char* name;
        WindowState saved;
        PhysicalPosition placed;
    };
    // Maximized at (0, 0) on the left display, with its normal place (300, 200) on the same
    // display.
    const WindowState maximized_left { 1360, 900, 0, 0, 300, 200, true, true, true, false };
    for (const auto& c : std::vector<Case> {
             { "maximized on the left display", maximized_left, { 300, 200 } },
             { "sent to the right display", with(maximized_left, [](auto& s) { s.x = 1920; }), { 2220, 200 } },
             { "normal on the right display", with(maximized_left, [](auto& s) { s.x = 2220; s.y = 200; s.maximized = false; }), { 2220, 200 } },
         }) {
        WindowStateKeeper keeper({}, "/nonexistent/state.json");
        keeper.set_states({ { "main", c.saved } });
        TestWindow window;
        keeper.restore(window, two_displays);
        ASSERT_GE(window.journal.size(), 2u) << c.name;
        // Index 1 because the first journal entry is always "decorations on" for these states.
        EXPECT_EQ(window.journal[1], "position " + std::to_string(c.placed.x) + "," + std::to_string(c.placed.y)) << c.name;
        WindowState entry = keeper.states().at("main");
        // The keeper's entry takes the place where the window was put.
        EXPECT_EQ((PhysicalPosition { entry.x, entry.y }), c.placed) << c.name;
    }
}

// Full screen, the window's place is the display's; sent to another display,
// it takes its normal place along, and the next session puts it full screen
// there.
TEST(WindowStateKeeperTest, FullScreenWindowSentToAnotherDisplayTakesItsPlaceAlong)
{
    const std::vector<Monitor> two_displays = { Monitor { { 0, 0 }, { 1920, 1080 } }, Monitor { { 1920, 0 }, { 1920, 1080 } } };
    const WindowState normal_left { 1360, 900, 300, 200, 40, 50, false, true, true, false };
    struct Case {
        const char* name;
        bool with_monitors;
        PhysicalPosition moved_to;
        WindowState expected;
    };
    for (const auto& c : std::vector<Case> {
             { "full screen on its own display", true, { 0, 0 }, normal_left },
             { "sent to the right display", true, { 1920, 0 }, with(normal_left, [](auto& s) { s.x = 2220; s.prev_x = 300; s.prev_y = 200; }) },
             { "displays unknown", false, { 1920, 0 }, normal_left },
         }) {
        WindowStateKeeper keeper({}, "/nonexistent/state.json");
        // The monitors passed to restore are not used for later events; only this source lets a
        // move be matched to a display.
        if (c.with_monitors)
            keeper.set_monitors_source([&] { return two_displays; });
        keeper.set_states({ { "main", normal_left } });
        TestWindow window;
        keeper.restore(window, two_displays);
        // Full screen is set only after restore, as if the user switched to it.
        window.fullscreen = true;
        window.dispatch(WindowEvent::moved(c.moved_to));
        // Sent to the right display, x becomes 300 + 1920 = 2220 and the old (300, 200) becomes
        // the previous place; moving within its own display or with displays unknown leaves the
        // entry as it was.
        EXPECT_EQ(keeper.states().at("main"), c.expected) << c.name;
    }
}

TEST(WindowStateKeeperTest, MissingEntryRecordsTheLiveWindow)
{
    WindowStateKeeper keeper({}, "/nonexistent/state.json");
    TestWindow window;
    window.decorated = false;
    keeper.restore(window, one_monitor);
    // Inner size 800x600, outer position (10, 20), previous place zero, and decorated false as the
    // window reports.
    EXPECT_EQ(keeper.states().at("main"), (WindowState { 800, 600, 10, 20, 0, 0, false, true, false, false }));
}

TEST(WindowStateKeeperTest, DeniedWindowIsLeftAlone)
{
    WindowStateKeeper keeper({ "buddy" }, "/nonexistent/state.json");
    TestWindow window("buddy");
    keeper.restore(window, one_monitor);
    // A denied label gets no calls, no listener and no entry.
    EXPECT_TRUE(window.journal.empty());
    EXPECT_TRUE(window.listeners.empty());
    EXPECT_TRUE(keeper.states().empty());
}

TEST(WindowStateKeeperTest, MovesKeepThePreviousPosition)
{
    WindowStateKeeper keeper({}, "/nonexistent/state.json");
    keeper.set_states({ { "main", saved_state() } });
    TestWindow window;
    keeper.restore(window, one_monitor);

    window.dispatch(WindowEvent::moved({ 300, 310 }));
    WindowState state = keeper.states().at("main");
    // A move shifts the current place into prev, here (100, 120), before storing (300, 310).
    EXPECT_EQ((PhysicalPosition { state.prev_x, state.prev_y }), (PhysicalPosition { 100, 120 }));
    EXPECT_EQ((PhysicalPosition { state.x, state.y }), (PhysicalPosition { 300, 310 }));

    // Neither a minimized window's place nor a full-screen one's is where
    // the window goes back to.
    window.minimized = true;
    window.dispatch(WindowEvent::moved({ -32000, -32000 }));
    EXPECT_EQ(keeper.states().at("main"), state);
    window.minimized = false;
    window.fullscreen = true;
    window.dispatch(WindowEvent::moved({ 0, 0 }));
    EXPECT_EQ(keeper.states().at("main"), state);
}

// A window restored maximized is moved to its previous place and then
// maximized; when it first reports a position (the maximized one), that
// place must become the previous position again, or the next restore would
// lose it. Likewise a restored window that reports the place it was put at
// has not moved.
TEST(WindowStateKeeperTest, RestoredPlaceSurvivesTheFirstReportedMove)
{
    struct Case {
        const char* name;
        WindowState saved;
        PhysicalPosition reported;
        WindowState expected;
    };
    // Saved maximized at (0, 0) with normal place (100, 120); restore moves it there and then
    // maximizes.
    const WindowState maximized { 800, 600, 0, 0, 100, 120, true, true, true, false };
    for (const auto& c : std::vector<Case> {
             { "maximized", maximized, { 0, 0 }, maximized },
             { "normal", saved_state(), { 100, 120 }, with(saved_state(), [](auto& s) { s.prev_x = 100; s.prev_y = 120; }) },
             { "off every display, not placed", with(saved_state(), [](auto& s) { s.x = 5000; }), { 300, 200 },
                 with(saved_state(), [](auto& s) { s.prev_x = 5000; s.prev_y = 120; s.x = 300; s.y = 200; }) },
         }) {
        WindowStateKeeper keeper({}, "/nonexistent/state.json");
        keeper.set_states({ { "main", c.saved } });
        TestWindow window;
        keeper.restore(window, one_monitor);
        // The fake mirrors the saved maximized flag, as the real window would report after
        // restore.
        window.maximized = c.saved.maximized;
        window.dispatch(WindowEvent::moved(c.reported));
        EXPECT_EQ(keeper.states().at("main"), c.expected) << c.name;
    }
}

// Window managers maximize in steps (the frame goes, then the window moves),
// and each step is reported as a move: the place before maximizing is the
// one that an unmaximized restore needs.
TEST(WindowStateKeeperTest, MaximizingInStepsKeepsThePlaceBefore)
{
    WindowStateKeeper keeper({}, "/nonexistent/state.json");
    keeper.set_states({ { "main", saved_state() } });
    TestWindow window;
    keeper.restore(window, one_monitor);

    struct Step {
        bool maximized;
        PhysicalPosition moved_to;
        PhysicalPosition position, previous;
    };
    for (const auto& step : std::vector<Step> {
             { true, { 99, 98 }, { 99, 98 }, { 100, 120 } }, // the frame went first
             { true, { 0, 0 }, { 0, 0 }, { 100, 120 } },
             { true, { 0, 0 }, { 0, 0 }, { 100, 120 } },
             { false, { 100, 120 }, { 100, 120 }, { 0, 0 } }, // unmaximized
             { false, { 300, 310 }, { 300, 310 }, { 100, 120 } },
         }) {
        window.maximized = step.maximized;
        window.dispatch(WindowEvent::moved(step.moved_to));
        WindowState state = keeper.states().at("main");
        EXPECT_EQ((PhysicalPosition { state.x, state.y }), step.position) << step.moved_to.x << "," << step.moved_to.y;
        EXPECT_EQ((PhysicalPosition { state.prev_x, state.prev_y }), step.previous) << step.moved_to.x << "," << step.moved_to.y;
        EXPECT_EQ(state.maximized, step.maximized);
    }
}

TEST(WindowStateKeeperTest, ResizesFollowTheRules)
{
    struct Case {
        // stored says whether the resize to 1000x700 replaces the saved 800x600.
        bool minimized, maximized, decorated, resizable;
        bool fullscreen;
        bool stored;
    };
    for (const auto& c : std::vector<Case> {
             { false, false, true, true, false, true },
             { true, false, true, true, false, false },
             { false, true, true, true, false, false },
             { false, true, false, true, false, true }, // no frame: maximized does not count
             { false, true, true, false, false, true }, // not resizable: the same
             { false, false, true, true, true, false }, // full screen covers the display
             { false, false, false, false, true, false }, // with or without a frame
         }) {
        WindowStateKeeper keeper({}, "/nonexistent/state.json");
        keeper.set_states({ { "main", saved_state() } });
        TestWindow window;
        keeper.restore(window, one_monitor);
        window.minimized = c.minimized;
        window.maximized = c.maximized;
        window.decorated = c.decorated;
        window.resizable = c.resizable;
        window.fullscreen = c.fullscreen;
        // An outer 1000x730 less the 30-pixel title bar matches the reported inner 1000x700.
        window.outer_extent = { 1000, 730 };
        window.dispatch(WindowEvent::resized({ 1000, 700 }));
        WindowState state = keeper.states().at("main");
        PhysicalSize expected = c.stored ? PhysicalSize { 1000, 700 } : PhysicalSize { 800, 600 };
        EXPECT_EQ((PhysicalSize { state.width, state.height }), expected)
            << c.minimized << c.maximized << c.decorated << c.resizable << c.fullscreen;
    }
}

TEST(WindowStateKeeperTest, CloseRequestAppliesTheStateRule)
{
    WindowStateKeeper keeper({}, "/nonexistent/state.json");
    keeper.set_states({ { "main", saved_state() } });
    TestWindow window;
    keeper.restore(window, one_monitor);

    // Maximized: only the flags change.
    window.maximized = true;
    window.visible = false;
    window.outer = { 0, 0 };
    window.outer_extent = { 1920, 1080 };
    window.dispatch(WindowEvent(WindowEvent::Kind::CloseRequested));
    EXPECT_EQ(keeper.states().at("main"), with(saved_state(), [](auto& s) { s.maximized = true; s.visible = false; }));

    // Full screen: the same, it covers the display.
    window.maximized = false;
    window.fullscreen = true;
    window.outer_extent = { 1920, 1080 };
    window.dispatch(WindowEvent(WindowEvent::Kind::CloseRequested));
    EXPECT_EQ(keeper.states().at("main"), with(saved_state(), [](auto& s) { s.visible = false; s.fullscreen = true; }));

    // Normal: size and position too.
    window.fullscreen = false;
    window.outer = { 33, 44 };
    window.outer_extent = { 900, 730 };
    window.dispatch(WindowEvent(WindowEvent::Kind::CloseRequested));
    // Normal: size 900 by 730 - 30 = 700 and outer position (33, 44) are stored, while prev (40,
    // 50) is untouched.
    EXPECT_EQ(keeper.states().at("main"), (WindowState { 900, 700, 33, 44, 40, 50, false, false, true, false }));

    // A zero size is not stored; the position still is.
    window.outer = { 1, 2 };
    window.outer_extent = { 0, 730 };
    window.dispatch(WindowEvent(WindowEvent::Kind::CloseRequested));
    // A zero width leaves the stored 900x700 in place, while (1, 2) is still taken as the
    // position.
    EXPECT_EQ(keeper.states().at("main"), (WindowState { 900, 700, 1, 2, 40, 50, false, false, true, false }));
}

TEST(WindowStateKeeperTest, SaveRefreshesLiveWindowsAndWritesTheFile)
{
    TempDir dir;
    auto file = dir / "config" / ".window-state.json";
    WindowStateKeeper keeper({ "buddy" }, file);
    // "gone" has no live window, so the save has to keep its entry as it is.
    keeper.set_states({ { "main", saved_state() }, { "gone", WindowState { 1, 1 } } });
    TestWindow window;
    keeper.restore(window, one_monitor);
    window.visible = false;
    window.outer = { 7, 8 };

    // The lookup returns null for any label without a live window; only "main" is refreshed from
    // its window.
    ASSERT_TRUE(keeper.save([&](const std::string& label) -> Window* { return label == "main" ? &window : nullptr; }));
    WindowStates expected {
        { "gone", WindowState { 1, 1 } },
        { "main", with(saved_state(), [](auto& s) { s.visible = false; s.x = 7; s.y = 8; }) },
    };
    // The save creates the missing config folder and writes exactly the serialized states.
    EXPECT_EQ(read_file(file), serialize_window_states(expected));

    WindowStateKeeper reader({ "buddy" }, file);
    reader.load();
    // A new keeper loading the same file gets back both entries unchanged.
    EXPECT_EQ(reader.states(), expected);
}

} // namespace
