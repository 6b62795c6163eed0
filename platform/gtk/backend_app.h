// The GTK backend's application: the web context shared by every window, the
// windows, displays, the run events and exit.
#pragma once

#include "backend.h"

#include "platform/application.h"
#include "platform/builder.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <webkit2/webkit2.h>

namespace platform::gtk {

class Window;

class BackendApp final : public platform::Application, public platform::App {
public:
    // Initialises GTK (X11 only) and the web context; nullptr with `error`
    // filled when there is no display or the engine cannot start.
    static BackendApp* create(BackendParameters&, Error& error);
    ~BackendApp() override;

    // platform::App
    [[noreturn]] void run(RunEventHandler) override;

    // platform::Application
    const AppContext& context() const override { return m_parameters.context; }
    platform::Window* window(std::string_view label) override;
    std::vector<std::string> window_labels() override;
    Result<platform::Window*> create_window(WindowSettings) override;
    Result<std::optional<Monitor>> primary_monitor() override;
    std::vector<Monitor> monitors() override;
    void add_displays_listener(DisplaysListener) override;
    Result<PhysicalPosition> cursor_position() override;
    Result<std::filesystem::path> app_config_dir() override;
    Result<std::shared_ptr<MenuItem>> create_menu_item(std::string id, std::string label, bool enabled, std::optional<std::string> accelerator) override;
    Result<std::shared_ptr<CheckMenuItem>> create_check_menu_item(std::string id, std::string label, bool enabled, bool checked, std::optional<std::string> accelerator) override;
    Result<std::shared_ptr<MenuItem>> create_separator() override;
    Result<std::shared_ptr<Menu>> create_menu(std::vector<std::shared_ptr<MenuItem>> items) override;
    Result<void> create_tray_icon(TrayIconSettings) override;
    Autostart& autostart() override { return *m_parameters.autostart; }
    Opener& opener() override { return *m_parameters.opener; }
    void exit(int status) override;

    // Main thread only, for the schemes and the windows.
    Window* window_for_web_view(WebKitWebView*);
    std::vector<Window*> live_windows();
    void settle_windows();
    WebKitWebContext* web_context() const { return m_web_context; }
    void window_destroyed(Window&);

    // The connection to the display is gone: runs the exit hooks (the
    // geometry save) with the windows answering from what the toolkit last
    // knew, never asking the X server. The process ends right after.
    void save_without_display();
    bool display_lost() const { return m_display_lost; }

private:
    explicit BackendApp(BackendParameters&&);
    Result<void> initialise();
    Window* find_window(std::string_view label);
    void emit_run_event(RunEvent::Kind);
    [[noreturn]] void exit_on_main_thread(int status);
    static gboolean on_loop_ready(gpointer);
    static void on_monitors_changed(GdkScreen*, gpointer);

    BackendParameters m_parameters;
    WebKitWebContext* m_web_context { nullptr };
    std::vector<std::unique_ptr<Window>> m_windows;
    RunEventHandler m_run_event_handler;
    std::vector<DisplaysListener> m_displays_listeners;
    bool m_exiting { false };
    bool m_display_lost { false };
};

} // namespace platform::gtk
