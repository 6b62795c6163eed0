// Windows with web views: the settings a window is made from, its events,
// and the operations the application may ask of it.
#pragma once

#include "platform/result.h"
#include "platform/url.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// Logical units are physical pixels divided by the display's scale factor.
struct LogicalSize {
    double width { 0 };
    double height { 0 };
};
struct LogicalPosition {
    double x { 0 };
    double y { 0 };
};
struct PhysicalSize {
    uint32_t width { 0 };
    uint32_t height { 0 };
    friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};
struct PhysicalPosition {
    int32_t x { 0 };
    int32_t y { 0 };
    friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

// A page served by the local-content scheme, named by its path ("index.html").
struct LocalPage {
    std::string path;
};
using WindowContent = std::variant<LocalPage, Url>;

struct InitScript {
    std::string source;
    bool main_frame_only { true };
};

// Asked before every navigation a web view is about to start, in the main
// frame and in sub-frames alike; true lets it go on.
using NavigationHandler = std::function<bool(const Url&)>;

struct WindowSettings {
    std::string label;
    WindowContent content { LocalPage { "index.html" } };
    std::string title;
    LogicalSize inner_size { 800, 600 };
    std::optional<LogicalSize> min_inner_size;
    std::optional<LogicalPosition> position; // top-left corner of the window
    bool centered { false }; // centre on the primary display's work area when no position
    bool visible { true };
    bool resizable { true };
    bool decorations { true };
    bool shadow { true };
    bool transparent { false }; // window and web view draw no background
    bool always_on_top { false };
    bool visible_on_all_workspaces { false };
    bool focused { true }; // window and web view take focus at creation
    bool ignore_cursor_events { false }; // click-through from before it first appears
    bool drag_drop_handler { true }; // false: file drops reach the page as HTML drag and drop
    std::vector<InitScript> init_scripts;
    NavigationHandler on_navigation; // empty: every navigation goes on
};

class WindowEvent {
public:
    enum class Kind { Moved, Resized, CloseRequested, Focused, Unfocused, Destroyed, ScaleFactorChanged };

    explicit WindowEvent(Kind kind)
        : m_kind(kind)
    {
    }
    static WindowEvent moved(PhysicalPosition p)
    {
        WindowEvent e(Kind::Moved);
        e.m_position = p;
        return e;
    }
    static WindowEvent resized(PhysicalSize s)
    {
        WindowEvent e(Kind::Resized);
        e.m_size = s;
        return e;
    }

    Kind kind() const { return m_kind; }
    PhysicalPosition position() const { return m_position; }
    PhysicalSize size() const { return m_size; }

    // Only meaningful for CloseRequested: keeps the window alive.
    void prevent_close() const { m_close_prevented = true; }
    bool close_prevented() const { return m_close_prevented; }

private:
    Kind m_kind;
    PhysicalPosition m_position;
    PhysicalSize m_size;
    mutable bool m_close_prevented { false };
};

using WindowEventListener = std::function<void(const WindowEvent&)>;

enum class Theme { Light, Dark };

// Every operation may be called from any thread; the platform carries it out
// on the main thread. Positions and sizes are in physical pixels: outer ones
// include the frame the window manager draws, inner ones are the content
// area, the page's own (a menu bar that the window carries lies outside it);
// set_size() sets the content area, set_position() the frame's corner.
class Window {
public:
    virtual ~Window() = default;

    virtual const std::string& label() const = 0;

    virtual Result<void> show() = 0;
    virtual Result<void> hide() = 0;
    virtual Result<void> set_focus() = 0;
    virtual Result<void> unminimize() = 0;
    virtual Result<void> navigate(const Url&) = 0;
    virtual Result<void> set_ignore_cursor_events(bool ignore) = 0;
    virtual Result<void> start_dragging() = 0;
    virtual Result<void> add_event_listener(WindowEventListener) = 0;

    virtual Result<PhysicalPosition> outer_position() = 0;
    virtual Result<PhysicalPosition> inner_position() = 0;
    virtual Result<PhysicalSize> outer_size() = 0;
    virtual Result<PhysicalSize> inner_size() = 0;
    virtual Result<double> scale_factor() = 0;
    virtual Result<bool> is_maximized() = 0;
    virtual Result<bool> is_minimized() = 0;
    virtual Result<bool> is_visible() = 0;
    virtual Result<bool> is_decorated() = 0;
    virtual Result<bool> is_fullscreen() = 0;
    virtual Result<bool> is_resizable() = 0;
    // What pages may ask of a window beyond what the application needs; a
    // backend that cannot tell answers an error.
    virtual Result<bool> is_focused() { return unsupported(); }
    virtual Result<bool> is_always_on_top() { return unsupported(); }
    virtual Result<bool> is_closable() { return unsupported(); }
    virtual Result<bool> is_maximizable() { return unsupported(); }
    virtual Result<bool> is_minimizable() { return unsupported(); }
    virtual Result<bool> is_enabled() { return unsupported(); } // takes input
    virtual Result<std::string> title() { return unsupported(); }
    virtual Result<Theme> theme() { return unsupported(); }

    virtual Result<void> set_decorations(bool) = 0;
    virtual Result<void> set_position(PhysicalPosition) = 0;
    virtual Result<void> set_size(PhysicalSize) = 0;
    virtual Result<void> maximize() = 0;
    virtual Result<void> unmaximize() { return unsupported(); }
    virtual Result<void> set_fullscreen(bool) = 0;

protected:
    Error unsupported() const { return make_error("not supported for window " + label()); }
};

} // namespace platform
