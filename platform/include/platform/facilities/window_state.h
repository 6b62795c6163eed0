// Window geometry kept between runs: the file codec, the restore rules, the
// tracking of window events and the save at exit.
//
// Use from the application (all on the main thread, except that nothing
// forbids other threads: the cache has its own lock):
//
//     WindowStateKeeper keeper(settings.denylist, config_dir / settings.filename);
//     keeper.load();                               // while the platform is built
//     keeper.restore(*window, app.monitors());     // right after a window is created
//     keeper.save([&](auto& label) { return app.window(label); }); // at the exit event
#pragma once

#include "platform/application.h"
#include "platform/result.h"
#include "platform/window.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One window's geometry, in physical pixels.
struct WindowState {
    uint32_t width { 0 }; // inner width: the outer width where the frame is a title bar only
    uint32_t height { 0 }; // inner height: the outer height less the title bar
    int32_t x { 0 }; // left edge of the outer frame
    int32_t y { 0 }; // top edge of the outer frame
    int32_t prev_x { 0 }; // x before the latest move
    int32_t prev_y { 0 };
    bool maximized { false };
    bool visible { true };
    bool decorated { true };
    bool fullscreen { false };

    friend bool operator==(const WindowState&, const WindowState&) = default;
    // The default record counts as no record at all when restoring.
    bool is_default() const { return *this == WindowState {}; }
};

using WindowStates = std::map<std::string, WindowState, std::less<>>;

// The file's text: one object of labels, each with the ten fields in their
// fixed order, two spaces of indent per level, ": " between key and value, no
// trailing newline; "{}" when empty.
std::string serialize_window_states(const WindowStates&);

// Strict: nothing unless the text is exactly one object whose every member is
// an object with all ten keys, none repeated, of the right types and ranges.
// Other keys of an entry, with any JSON value, are read past and ignored.
// Repeated labels are refused too.
std::optional<WindowStates> parse_window_states(std::string_view text);

// The file's entries; empty when it is missing, unreadable or not well formed.
WindowStates load_window_states(const std::filesystem::path& file);

// Creates the folder and missing parents (0777 less the umask), writes a
// temporary file next to `file` and renames it into place, so a failure or a
// crash at any point leaves the previous file whole. Temporary files that a
// killed save left behind are removed first.
Result<void> save_window_states(const std::filesystem::path& file, const WindowStates&);

// The size a window is recorded with: its inner size, the size that
// Window::set_size() applies. Where the frame is a title bar only, that is the
// outer width and the outer height less the title bar.
Result<PhysicalSize> recorded_size(Window&);

// True when at least one corner of the rectangle lies inside one of the
// monitors.
bool is_on_some_monitor(PhysicalPosition, PhysicalSize, const std::vector<Monitor>&);

class WindowStateKeeper {
public:
    // `denylist` holds labels that are never restored, tracked or saved.
    WindowStateKeeper(std::vector<std::string> denylist, std::filesystem::path file);

    // Reads the file into the cache; a file that is not well formed is
    // ignored as a whole and the cache starts empty. Removes the temporary
    // files of saves that were killed part-way.
    void load();

    // Applies the saved entry to a window that was just created, then
    // tracks its events (through Window::add_event_listener).
    //
    // No entry, or the default record: the window's current state becomes the
    // entry and the window is shown and focused. Otherwise, in order:
    // decorations; position ((prev_x, prev_y) when maximized) only when a
    // corner lies on a monitor; size; maximize; full screen; show and focus
    // when visible. The first failing operation ends this part. Restoring never
    // hides a window. Denied labels are left alone.
    void restore(Window&, const std::vector<Monitor>& monitors);

    // The tracking rules; restore() wires this to the window's events.
    void handle_event(Window&, const WindowEvent&);

    // Where the tracking asks for the displays as they are (none by default):
    // a full-screen window sent to another display takes its normal place
    // along.
    void set_monitors_source(std::function<std::vector<Monitor>()>);

    // Refreshes the entry of every cached window that still exists
    // (`lookup` returns nullptr for the others) and writes the file.
    Result<void> save(const std::function<Window*(const std::string& label)>& lookup);

    bool is_denied(std::string_view label) const;
    const std::filesystem::path& file() const { return m_file; }

    // A copy of the cache.
    WindowStates states() const;
    void set_states(WindowStates);

private:
    // Reads the live window into `state` (the state rule).
    static void refresh(Window&, WindowState&);

    std::vector<std::string> m_denylist;
    std::filesystem::path m_file;
    mutable std::mutex m_mutex;
    WindowStates m_cache;
    std::function<std::vector<Monitor>()> m_monitors_source;
};

} // namespace platform
