// A recording fake of the application handle for unit tests of code that
// programs against the platform interface. Every call is written to one
// journal, in order, as "<subject>.<operation>[ <argument>]" (for example
// "main.show", "create_window buddy", "autostart.enable"), so a test can read
// the order of a whole sequence at once. Any operation can be made to fail
// with fail(key, message): the key is either the whole journal entry
// ("create_window buddy") or the entry without its argument ("create_window").
#pragma once

#include "platform/application.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::testing {

// The journal and the failures to inject, shared by every fake object of one
// application. Calls may come from any thread, so it is guarded by a lock.
class Recorder {
public:
    // Records "key" or "key argument" and returns the failure set for that
    // whole entry or, failing that, for the key.
    std::optional<Error> record(const std::string& key, const std::string& argument = { });

    void fail(std::string key, std::string message);
    void clear_failure(const std::string& key);

    std::vector<std::string> journal() const;
    // Journal entries that start with `prefix`, in order.
    std::vector<std::string> journal_starting_with(std::string_view prefix) const;
    void clear_journal();

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_journal;
    std::map<std::string, std::string> m_failures;
};

class FakeWindow final : public Window {
public:
    FakeWindow(std::shared_ptr<Recorder>, WindowSettings);

    const WindowSettings& settings() const { return m_settings; }
    bool visible() const { return m_visible; }
    bool focused() const { return m_focused; }
    bool minimized() const { return m_minimized; }
    bool ignores_cursor_events() const { return m_ignore_cursor_events; }
    // The href of every navigate() call, in order.
    const std::vector<std::string>& navigations() const { return m_navigations; }
    size_t listener_count() const { return m_listeners.size(); }

    void set_minimized(bool minimized) { m_minimized = minimized; }
    void set_theme(Theme theme) { m_theme = theme; }
    void set_scale_factor(double scale_factor) { m_scale_factor = scale_factor; }
    // Passes an event to every listener, as the platform would.
    void dispatch(const WindowEvent&);
    // Asks the window's navigation handler, as the web view would. A window
    // without one lets every navigation go on.
    bool request_navigation(const Url&) const;

    const std::string& label() const override { return m_settings.label; }

    Result<void> show() override;
    Result<void> hide() override;
    Result<void> set_focus() override;
    Result<void> unminimize() override;
    Result<void> navigate(const Url&) override;
    Result<void> set_ignore_cursor_events(bool ignore) override;
    Result<void> start_dragging() override;
    Result<void> add_event_listener(WindowEventListener) override;

    Result<PhysicalPosition> outer_position() override;
    Result<PhysicalPosition> inner_position() override;
    Result<PhysicalSize> outer_size() override;
    Result<PhysicalSize> inner_size() override;
    Result<double> scale_factor() override;
    Result<bool> is_maximized() override;
    Result<bool> is_minimized() override;
    Result<bool> is_visible() override;
    Result<bool> is_decorated() override;
    Result<bool> is_fullscreen() override;
    Result<bool> is_resizable() override;
    Result<bool> is_focused() override;
    Result<bool> is_always_on_top() override;
    Result<bool> is_closable() override;
    Result<bool> is_maximizable() override;
    Result<bool> is_minimizable() override;
    Result<bool> is_enabled() override;
    Result<std::string> title() override;
    Result<Theme> theme() override;

    Result<void> set_decorations(bool) override;
    Result<void> set_position(PhysicalPosition) override;
    Result<void> set_size(PhysicalSize) override;
    Result<void> maximize() override;
    Result<void> unmaximize() override;
    Result<void> set_fullscreen(bool) override;

private:
    std::optional<Error> record(const std::string& operation, const std::string& argument = { }) const;

    std::shared_ptr<Recorder> m_recorder;
    WindowSettings m_settings;
    std::vector<WindowEventListener> m_listeners;
    std::vector<std::string> m_navigations;
    PhysicalPosition m_position;
    PhysicalSize m_size;
    bool m_visible { false };
    bool m_focused { false };
    bool m_minimized { false };
    bool m_maximized { false };
    bool m_fullscreen { false };
    bool m_decorated { true };
    bool m_ignore_cursor_events { false };
    Theme m_theme { Theme::Light };
    double m_scale_factor { 1 };
};

class FakeMenuItem : public MenuItem {
public:
    FakeMenuItem(std::string id, std::string label, bool enabled, std::optional<std::string> accelerator)
        : m_id(std::move(id))
        , m_label(std::move(label))
        , m_enabled(enabled)
        , m_accelerator(std::move(accelerator))
    {
    }

    const std::string& id() const override { return m_id; }
    const std::string& label() const { return m_label; }
    bool enabled() const { return m_enabled; }
    const std::optional<std::string>& accelerator() const { return m_accelerator; }
    virtual bool is_separator() const { return false; }

private:
    std::string m_id;
    std::string m_label;
    bool m_enabled;
    std::optional<std::string> m_accelerator;
};

class FakeSeparator final : public FakeMenuItem {
public:
    FakeSeparator()
        : FakeMenuItem({ }, { }, true, std::nullopt)
    {
    }
    bool is_separator() const override { return true; }
};

class FakeCheckMenuItem final : public CheckMenuItem {
public:
    FakeCheckMenuItem(std::shared_ptr<Recorder>, std::string id, std::string label, bool enabled, bool checked, std::optional<std::string> accelerator);

    const std::string& id() const override { return m_id; }
    const std::string& label() const { return m_label; }
    bool enabled() const { return m_enabled; }
    bool checked() const { return m_checked; }
    const std::optional<std::string>& accelerator() const { return m_accelerator; }

    // Flips the check mark as a click on the item does, without recording.
    void toggle_by_user() { m_checked = !m_checked; }

    // Recorded as "<id>.is_checked" and "<id>.set_checked".
    Result<bool> is_checked() override;
    Result<void> set_checked(bool) override;

private:
    std::shared_ptr<Recorder> m_recorder;
    std::string m_id;
    std::string m_label;
    bool m_enabled;
    bool m_checked;
    std::optional<std::string> m_accelerator;
};

class FakeMenu final : public Menu {
public:
    explicit FakeMenu(std::vector<std::shared_ptr<MenuItem>> items)
        : m_items(std::move(items))
    {
    }
    const std::vector<std::shared_ptr<MenuItem>>& items() const { return m_items; }

private:
    std::vector<std::shared_ptr<MenuItem>> m_items;
};

class FakeAutostart final : public Autostart {
public:
    explicit FakeAutostart(std::shared_ptr<Recorder> recorder)
        : m_recorder(std::move(recorder))
    {
    }

    bool enabled() const { return m_enabled; }
    void set_enabled(bool enabled) { m_enabled = enabled; }

    // Recorded as "autostart.enable", "autostart.disable", "autostart.is_enabled".
    Result<void> enable() override;
    Result<void> disable() override;
    Result<bool> is_enabled() override;

private:
    std::shared_ptr<Recorder> m_recorder;
    bool m_enabled { false };
};

class FakeOpener final : public Opener {
public:
    explicit FakeOpener(std::shared_ptr<Recorder> recorder)
        : m_recorder(std::move(recorder))
    {
    }

    const std::vector<std::string>& opened() const { return m_opened; }

    // Recorded as "opener.open_url <url>".
    Result<void> open_url(std::string_view url) override;

private:
    std::shared_ptr<Recorder> m_recorder;
    std::vector<std::string> m_opened;
};

class FakeApplication final : public Application {
public:
    explicit FakeApplication(AppContext = { });

    Recorder& recorder() { return *m_recorder; }
    std::vector<std::string> journal() const { return m_recorder->journal(); }
    void fail(std::string key, std::string message) { m_recorder->fail(std::move(key), std::move(message)); }

    // The window with that label as the fake made it, or nullptr.
    FakeWindow* fake_window(std::string_view label);
    // Every window in order of creation.
    const std::vector<std::unique_ptr<FakeWindow>>& windows() const { return m_windows; }

    void set_primary_monitor(std::optional<Monitor> monitor) { m_primary_monitor = std::move(monitor); }
    void set_monitors(std::vector<Monitor> monitors) { m_monitors = std::move(monitors); }
    void set_cursor_position(PhysicalPosition position) { m_cursor_position = position; }
    void set_app_config_dir(std::filesystem::path dir) { m_app_config_dir = std::move(dir); }

    // Items in order of creation; check items by id.
    const std::vector<std::shared_ptr<MenuItem>>& menu_items() const { return m_menu_items; }
    FakeCheckMenuItem* check_item(std::string_view id) const;
    const std::vector<std::shared_ptr<FakeMenu>>& menus() const { return m_menus; }
    // The settings of every tray icon made, in order.
    const std::vector<TrayIconSettings>& tray_icons() const { return m_tray_icons; }

    FakeAutostart& fake_autostart() { return m_autostart; }
    FakeOpener& fake_opener() { return m_opener; }
    std::optional<int> exit_status() const { return m_exit_status; }

    const AppContext& context() const override { return m_context; }

    // Recorded as "window <label>".
    Window* window(std::string_view label) override;
    // Recorded as "window_labels": the labels of every window made.
    std::vector<std::string> window_labels() override;
    // Recorded as "create_window <label>"; a failure makes no window.
    Result<Window*> create_window(WindowSettings) override;

    // Recorded as "primary_monitor" and "monitors".
    Result<std::optional<Monitor>> primary_monitor() override;
    std::vector<Monitor> monitors() override;
    // Recorded as "add_displays_listener".
    void add_displays_listener(DisplaysListener) override;
    // Calls every displays listener, as the platform does after a change of
    // the displays (set the new ones first).
    void change_displays();
    size_t displays_listener_count() const { return m_displays_listeners.size(); }
    // Recorded as "cursor_position".
    Result<PhysicalPosition> cursor_position() override;

    // Recorded as "app_config_dir".
    Result<std::filesystem::path> app_config_dir() override;

    // Recorded as "create_menu_item <id>", "create_check_menu_item <id>",
    // "create_separator", "create_menu <ids separated by commas>" and
    // "create_tray_icon <id>".
    Result<std::shared_ptr<MenuItem>> create_menu_item(std::string id, std::string label, bool enabled, std::optional<std::string> accelerator) override;
    Result<std::shared_ptr<CheckMenuItem>> create_check_menu_item(std::string id, std::string label, bool enabled, bool checked, std::optional<std::string> accelerator) override;
    Result<std::shared_ptr<MenuItem>> create_separator() override;
    Result<std::shared_ptr<Menu>> create_menu(std::vector<std::shared_ptr<MenuItem>> items) override;
    Result<void> create_tray_icon(TrayIconSettings) override;

    Autostart& autostart() override { return m_autostart; }
    Opener& opener() override { return m_opener; }

    // Recorded as "exit <status>"; the fake only remembers the status.
    void exit(int status) override;

private:
    std::shared_ptr<Recorder> m_recorder;
    AppContext m_context;
    std::vector<std::unique_ptr<FakeWindow>> m_windows;
    std::optional<Monitor> m_primary_monitor;
    std::vector<Monitor> m_monitors;
    std::vector<DisplaysListener> m_displays_listeners;
    PhysicalPosition m_cursor_position;
    std::filesystem::path m_app_config_dir;
    std::vector<std::shared_ptr<MenuItem>> m_menu_items;
    std::vector<std::shared_ptr<FakeMenu>> m_menus;
    std::vector<TrayIconSettings> m_tray_icons;
    FakeAutostart m_autostart;
    FakeOpener m_opener;
    std::optional<int> m_exit_status;
};

} // namespace platform::testing
