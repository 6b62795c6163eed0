// The application handle the program works through: windows, displays, the
// configuration folder, menus and the tray, the facilities, and exit.
#pragma once

#include "platform/context.h"
#include "platform/result.h"
#include "platform/window.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Monitor {
    PhysicalPosition position;
    PhysicalSize size;
    double scale_factor { 1 };
    PhysicalPosition work_area_position;
    PhysicalSize work_area_size;
    std::string name; // as the display names it; empty when it does not
};

// Menus ------------------------------------------------------------------

class MenuItem {
public:
    virtual ~MenuItem() = default;
    virtual const std::string& id() const = 0;
};

class CheckMenuItem : public MenuItem {
public:
    virtual Result<bool> is_checked() = 0;
    virtual Result<void> set_checked(bool) = 0;
};

class Menu {
public:
    virtual ~Menu() = default;
};

struct MenuEvent {
    std::string id;
};

// Tray -------------------------------------------------------------------

enum class MouseButton { Left, Right, Middle };
enum class MouseButtonState { Down, Up };

struct TrayIconEvent {
    enum class Kind { Click, Enter, Move, Leave };
    Kind kind { Kind::Click };
    MouseButton button { MouseButton::Left };
    MouseButtonState button_state { MouseButtonState::Up };
    std::string tray_id;
    PhysicalPosition pointer;
    PhysicalPosition icon_position;
    PhysicalSize icon_size;
};

struct TrayIconSettings {
    std::string id;
    std::string tooltip;
    std::optional<WindowIcon> icon;
    std::shared_ptr<Menu> menu;
    bool show_menu_on_left_click { true };
    std::function<void(const MenuEvent&)> on_menu_event;
    std::function<void(const TrayIconEvent&)> on_tray_icon_event;
};

// Facilities ---------------------------------------------------------------

// Launch at login.
class Autostart {
public:
    virtual ~Autostart() = default;
    virtual Result<void> enable() = 0;
    virtual Result<void> disable() = 0;
    virtual Result<bool> is_enabled() = 0;
};

// Opens a URL with the system's default handler. The system's opener may run
// for as long as the program it starts, so open_url() never waits for it.
class Opener {
public:
    virtual ~Opener() = default;
    virtual Result<void> open_url(std::string_view url) = 0;
};

// Run events -------------------------------------------------------------

// Ready: the loop runs (the setup hook has just run). Reopen: the system asks
// a running application to show itself again; freedesktop systems have no
// such request, so on Linux it never comes (a second launch reaches the
// single-instance callback instead). ExitRequested then Exit: the
// application is ending, through Application::exit() or because its last
// window was destroyed.
struct RunEvent {
    enum class Kind { Ready, Reopen, ExitRequested, Exit };
    Kind kind { Kind::Ready };
    bool has_visible_windows { false };
};

// Displays ------------------------------------------------------------------

// Called on the main thread once a display was added, removed, moved or
// resized, or another display became the primary one; primary_monitor() and
// monitors() then answer the new arrangement.
using DisplaysListener = std::function<void()>;

// The application --------------------------------------------------------

class Application {
public:
    virtual ~Application() = default;

    virtual const AppContext& context() const = 0;

    // nullptr when no window has that label.
    virtual Window* window(std::string_view label) = 0;
    // The labels of the windows that are alive, in order of creation.
    virtual std::vector<std::string> window_labels() = 0;
    virtual Result<Window*> create_window(WindowSettings) = 0;

    // The primary display, or nothing when there is none.
    virtual Result<std::optional<Monitor>> primary_monitor() = 0;
    virtual std::vector<Monitor> monitors() = 0;
    virtual void add_displays_listener(DisplaysListener) = 0;
    // Where the pointer is, in physical pixels of the whole screen.
    virtual Result<PhysicalPosition> cursor_position() = 0;

    // The per-application configuration folder, resolved anew at each call.
    virtual Result<std::filesystem::path> app_config_dir() = 0;

    virtual Result<std::shared_ptr<MenuItem>> create_menu_item(std::string id, std::string label, bool enabled, std::optional<std::string> accelerator) = 0;
    virtual Result<std::shared_ptr<CheckMenuItem>> create_check_menu_item(std::string id, std::string label, bool enabled, bool checked, std::optional<std::string> accelerator) = 0;
    virtual Result<std::shared_ptr<MenuItem>> create_separator() = 0;
    virtual Result<std::shared_ptr<Menu>> create_menu(std::vector<std::shared_ptr<MenuItem>> items) = 0;
    virtual Result<void> create_tray_icon(TrayIconSettings) = 0;

    virtual Autostart& autostart() = 0;
    virtual Opener& opener() = 0;

    // Ends the event loop and the process with `status`, after the exit event.
    virtual void exit(int status) = 0;
};

} // namespace platform
