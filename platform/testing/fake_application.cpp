/*
 * Test doubles for the platform: a fake application that makes fake windows, menu items, tray
 * icons, an autostart switch and an opener, all sharing one Recorder. Most operations first add a
 * journal entry to the recorder. A failure registered for that entry makes the operation return
 * the error and leaves the fake's state unchanged. Otherwise the fake updates its in-memory state,
 * and the query methods report that state back. A few calls (window, window_labels, monitors,
 * add_displays_listener, exit) record but ignore failures, and dispatch() and change_displays()
 * deliver to listeners without recording.
 */
#include "platform/testing/fake_application.h"

#include <algorithm>

namespace platform::testing {

// Recorder ---------------------------------------------------------------

std::optional<Error> Recorder::record(const std::string& key, const std::string& argument)
{
    // The entry is the key alone, or the key and the argument joined by a space: "main.set_size"
    // with "800x600" gives "main.set_size 800x600". The exact entry is looked up first, then the
    // bare key, so a test can fail one particular call or every call of an operation. The call is
    // journaled even when it fails.
    std::lock_guard lock(m_lock);
    m_journal.push_back(argument.empty() ? key : key + ' ' + argument);
    auto failure = m_failures.find(m_journal.back());
    if (failure == m_failures.end())
        failure = m_failures.find(key);
    if (failure == m_failures.end())
        return std::nullopt;
    return Error { failure->second };
}

void Recorder::fail(std::string key, std::string message)
{
    std::lock_guard lock(m_lock);
    // A key may be a full entry or a bare key; registering it again replaces the message.
    m_failures[std::move(key)] = std::move(message);
}

void Recorder::clear_failure(const std::string& key)
{
    std::lock_guard lock(m_lock);
    // Removes only this key, so a failure on a full entry and one on its bare key must each be
    // cleared.
    m_failures.erase(key);
}

std::vector<std::string> Recorder::journal() const
{
    std::lock_guard lock(m_lock);
    // Returns a copy taken under the lock, so it can be read while other threads keep recording.
    return m_journal;
}

std::vector<std::string> Recorder::journal_starting_with(std::string_view prefix) const
{
    std::lock_guard lock(m_lock);
    std::vector<std::string> matching;
    for (auto& entry : m_journal) {
        // Window entries begin with the label and a dot, so the prefix "main." selects every call
        // made on the window labelled main.
        if (std::string_view(entry).starts_with(prefix))
            matching.push_back(entry);
    }
    return matching;
}

void Recorder::clear_journal()
{
    std::lock_guard lock(m_lock);
    m_journal.clear();
}

// Window -----------------------------------------------------------------

FakeWindow::FakeWindow(std::shared_ptr<Recorder> recorder, WindowSettings settings)
    : m_recorder(std::move(recorder))
    , m_settings(std::move(settings))
    , m_size { static_cast<uint32_t>(m_settings.inner_size.width), static_cast<uint32_t>(m_settings.inner_size.height) }
    , m_visible(m_settings.visible)
    , m_focused(m_settings.visible && m_settings.focused)
    , m_decorated(m_settings.decorations)
{
    // Sizes and positions are cast from the logical settings with no scale factor, and fractions
    // are truncated: a width of 800.9 becomes 800. The window starts focused only when it is both
    // visible and focused. The position is taken only when the settings give one.
    m_ignore_cursor_events = m_settings.ignore_cursor_events;
    if (m_settings.position)
        m_position = { static_cast<int32_t>(m_settings.position->x), static_cast<int32_t>(m_settings.position->y) };
}

std::optional<Error> FakeWindow::record(const std::string& operation, const std::string& argument) const
{
    // Prefixing the label lets a failure be aimed at one window, as "main.show".
    return m_recorder->record(m_settings.label + '.' + operation, argument);
}

void FakeWindow::dispatch(const WindowEvent& event)
{
    // Listeners may add listeners; walk a copy.
    auto listeners = m_listeners;
    // Because the copy is taken first, a listener added during this walk does not receive the
    // current event.
    for (auto& listener : listeners)
        listener(event);
}

bool FakeWindow::request_navigation(const Url& url) const
{
    // An empty handler lets every navigation go on; this check is not journaled.
    if (!m_settings.on_navigation)
        return true;
    return m_settings.on_navigation(url);
}

// A recorded failure returns before `effect` runs, so a failed operation changes nothing.
// Otherwise `return { }` yields a successful Result<void>. The effect is one expression, so two
// assignments are joined with the comma operator.
#define FAKE_WINDOW_OPERATION(operation, argument, effect) \
    if (auto failure = record(operation, argument))        \
        return *failure;                                   \
    effect;                                                \
    return { };

Result<void> FakeWindow::show()
{
    FAKE_WINDOW_OPERATION("show", { }, m_visible = true)
}

Result<void> FakeWindow::hide()
{
    // Hiding also drops focus, but show() does not give focus back.
    FAKE_WINDOW_OPERATION("hide", { }, (m_visible = false, m_focused = false))
}

Result<void> FakeWindow::set_focus()
{
    FAKE_WINDOW_OPERATION("set_focus", { }, m_focused = true)
}

Result<void> FakeWindow::unminimize()
{
    FAKE_WINDOW_OPERATION("unminimize", { }, m_minimized = false)
}

Result<void> FakeWindow::navigate(const Url& url)
{
    // Only the href is kept, and the navigation handler is not consulted here.
    FAKE_WINDOW_OPERATION("navigate", std::string(url.href()), m_navigations.emplace_back(url.href()))
}

Result<void> FakeWindow::set_ignore_cursor_events(bool ignore)
{
    FAKE_WINDOW_OPERATION("set_ignore_cursor_events", ignore ? "true" : "false", m_ignore_cursor_events = ignore)
}

Result<void> FakeWindow::start_dragging()
{
    FAKE_WINDOW_OPERATION("start_dragging", { }, (void)0)
}

Result<void> FakeWindow::add_event_listener(WindowEventListener listener)
{
    // When this call fails, the listener is not added and later events never reach it.
    FAKE_WINDOW_OPERATION("add_event_listener", { }, m_listeners.push_back(std::move(listener)))
}

Result<void> FakeWindow::set_decorations(bool decorated)
{
    FAKE_WINDOW_OPERATION("set_decorations", decorated ? "true" : "false", m_decorated = decorated)
}

Result<void> FakeWindow::set_position(PhysicalPosition position)
{
    FAKE_WINDOW_OPERATION("set_position", std::to_string(position.x) + ',' + std::to_string(position.y), m_position = position)
}

Result<void> FakeWindow::set_size(PhysicalSize size)
{
    FAKE_WINDOW_OPERATION("set_size", std::to_string(size.width) + 'x' + std::to_string(size.height), m_size = size)
}

Result<void> FakeWindow::maximize()
{
    FAKE_WINDOW_OPERATION("maximize", { }, m_maximized = true)
}

Result<void> FakeWindow::unmaximize()
{
    FAKE_WINDOW_OPERATION("unmaximize", { }, m_maximized = false)
}

Result<void> FakeWindow::set_fullscreen(bool fullscreen)
{
    FAKE_WINDOW_OPERATION("set_fullscreen", fullscreen ? "true" : "false", m_fullscreen = fullscreen)
}

#undef FAKE_WINDOW_OPERATION

// The entry has no argument, so the entry and the bare key coincide, as "main.is_visible".
#define FAKE_WINDOW_QUERY(operation, value) \
    if (auto failure = record(operation))   \
        return *failure;                    \
    return value;

Result<PhysicalPosition> FakeWindow::outer_position()
{
    FAKE_WINDOW_QUERY("outer_position", m_position)
}

Result<PhysicalPosition> FakeWindow::inner_position()
{
    // Outer and inner position report the same stored value, so the fake behaves as a window
    // without frame or title bar.
    FAKE_WINDOW_QUERY("inner_position", m_position)
}

Result<PhysicalSize> FakeWindow::outer_size()
{
    FAKE_WINDOW_QUERY("outer_size", m_size)
}

Result<PhysicalSize> FakeWindow::inner_size()
{
    // As with position, inner and outer size are the same stored value.
    FAKE_WINDOW_QUERY("inner_size", m_size)
}

Result<double> FakeWindow::scale_factor()
{
    FAKE_WINDOW_QUERY("scale_factor", m_scale_factor)
}

Result<bool> FakeWindow::is_maximized()
{
    FAKE_WINDOW_QUERY("is_maximized", m_maximized)
}

Result<bool> FakeWindow::is_minimized()
{
    FAKE_WINDOW_QUERY("is_minimized", m_minimized)
}

Result<bool> FakeWindow::is_visible()
{
    FAKE_WINDOW_QUERY("is_visible", m_visible)
}

Result<bool> FakeWindow::is_decorated()
{
    FAKE_WINDOW_QUERY("is_decorated", m_decorated)
}

Result<bool> FakeWindow::is_fullscreen()
{
    FAKE_WINDOW_QUERY("is_fullscreen", m_fullscreen)
}

Result<bool> FakeWindow::is_resizable()
{
    FAKE_WINDOW_QUERY("is_resizable", m_settings.resizable)
}

Result<bool> FakeWindow::is_focused()
{
    FAKE_WINDOW_QUERY("is_focused", m_focused)
}

Result<bool> FakeWindow::is_always_on_top()
{
    FAKE_WINDOW_QUERY("is_always_on_top", m_settings.always_on_top)
}

Result<bool> FakeWindow::is_closable()
{
    // Closable, minimizable and enabled are always true; maximizable follows the resizable
    // setting.
    FAKE_WINDOW_QUERY("is_closable", true)
}

Result<bool> FakeWindow::is_maximizable()
{
    FAKE_WINDOW_QUERY("is_maximizable", m_settings.resizable)
}

Result<bool> FakeWindow::is_minimizable()
{
    FAKE_WINDOW_QUERY("is_minimizable", true)
}

Result<bool> FakeWindow::is_enabled()
{
    FAKE_WINDOW_QUERY("is_enabled", true)
}

Result<std::string> FakeWindow::title()
{
    FAKE_WINDOW_QUERY("title", m_settings.title)
}

Result<Theme> FakeWindow::theme()
{
    FAKE_WINDOW_QUERY("theme", m_theme)
}

#undef FAKE_WINDOW_QUERY

// Menus, autostart, opener ------------------------------------------------

FakeCheckMenuItem::FakeCheckMenuItem(std::shared_ptr<Recorder> recorder, std::string id, std::string label, bool enabled, bool checked, std::optional<std::string> accelerator)
    : m_recorder(std::move(recorder))
    , m_id(std::move(id))
    , m_label(std::move(label))
    , m_enabled(enabled)
    , m_checked(checked)
    , m_accelerator(std::move(accelerator))
{
}

Result<bool> FakeCheckMenuItem::is_checked()
{
    // Check items record under their own id, with no window label in front.
    if (auto failure = m_recorder->record(m_id + ".is_checked"))
        return *failure;
    return m_checked;
}

Result<void> FakeCheckMenuItem::set_checked(bool checked)
{
    if (auto failure = m_recorder->record(m_id + ".set_checked", checked ? "true" : "false"))
        return *failure;
    m_checked = checked;
    return { };
}

Result<void> FakeAutostart::enable()
{
    // Autostart uses fixed keys with no argument.
    if (auto failure = m_recorder->record("autostart.enable"))
        return *failure;
    m_enabled = true;
    return { };
}

Result<void> FakeAutostart::disable()
{
    if (auto failure = m_recorder->record("autostart.disable"))
        return *failure;
    m_enabled = false;
    return { };
}

Result<bool> FakeAutostart::is_enabled()
{
    if (auto failure = m_recorder->record("autostart.is_enabled"))
        return *failure;
    return m_enabled;
}

Result<void> FakeOpener::open_url(std::string_view url)
{
    // The URL is both the journal argument and the entry appended to m_opened.
    if (auto failure = m_recorder->record("opener.open_url", std::string(url)))
        return *failure;
    m_opened.emplace_back(url);
    return { };
}

// Application ------------------------------------------------------------

FakeApplication::FakeApplication(AppContext context)
    : m_recorder(std::make_shared<Recorder>())
    , m_context(std::move(context))
    , m_autostart(m_recorder)
    , m_opener(m_recorder)
{
}

FakeWindow* FakeApplication::fake_window(std::string_view label)
{
    // A linear search that records nothing; labels are unique because create_window() refuses
    // duplicates.
    auto found = std::find_if(m_windows.begin(), m_windows.end(), [&](auto& window) { return window->label() == label; });
    return found == m_windows.end() ? nullptr : found->get();
}

Window* FakeApplication::window(std::string_view label)
{
    // Any failure registered for "window" is ignored, and an unknown label gives nullptr.
    m_recorder->record("window", std::string(label));
    return fake_window(label);
}

std::vector<std::string> FakeApplication::window_labels()
{
    m_recorder->record("window_labels");
    std::vector<std::string> labels;
    // Labels come in creation order.
    for (auto& window : m_windows)
        labels.push_back(window->label());
    return labels;
}

Result<Window*> FakeApplication::create_window(WindowSettings settings)
{
    // Recording happens first, so even a refused duplicate is journaled, and an injected failure
    // wins over the duplicate check.
    if (auto failure = m_recorder->record("create_window", settings.label))
        return *failure;
    if (fake_window(settings.label))
        return make_error("a window with the label '" + settings.label + "' already exists");
    m_windows.push_back(std::make_unique<FakeWindow>(m_recorder, std::move(settings)));
    // The window is owned by a unique_ptr in m_windows, so growing the vector does not move it and
    // the returned pointer keeps pointing at it.
    return static_cast<Window*>(m_windows.back().get());
}

Result<std::optional<Monitor>> FakeApplication::primary_monitor()
{
    if (auto failure = m_recorder->record("primary_monitor"))
        return *failure;
    return m_primary_monitor;
}

std::vector<Monitor> FakeApplication::monitors()
{
    // Records the call but cannot fail and returns a copy of the configured list.
    m_recorder->record("monitors");
    return m_monitors;
}

void FakeApplication::add_displays_listener(DisplaysListener listener)
{
    m_recorder->record("add_displays_listener");
    m_displays_listeners.push_back(std::move(listener));
}

void FakeApplication::change_displays()
{
    // Listeners are walked over a copy, as in dispatch(), and the change itself is not journaled.
    std::vector<DisplaysListener> listeners = m_displays_listeners;
    for (const DisplaysListener& listener : listeners)
        listener();
}

Result<PhysicalPosition> FakeApplication::cursor_position()
{
    if (auto failure = m_recorder->record("cursor_position"))
        return *failure;
    return m_cursor_position;
}

Result<std::filesystem::path> FakeApplication::app_config_dir()
{
    if (auto failure = m_recorder->record("app_config_dir"))
        return *failure;
    return m_app_config_dir;
}

FakeCheckMenuItem* FakeApplication::check_item(std::string_view id) const
{
    for (auto& item : m_menu_items) {
        // Only check items are found: plain items and separators fail the dynamic_cast and are
        // skipped. The first item with the id is returned.
        if (auto* check = dynamic_cast<FakeCheckMenuItem*>(item.get()); check && check->id() == id)
            return check;
    }
    return nullptr;
}

Result<std::shared_ptr<MenuItem>> FakeApplication::create_menu_item(std::string id, std::string label, bool enabled, std::optional<std::string> accelerator)
{
    if (auto failure = m_recorder->record("create_menu_item", id))
        return *failure;
    auto item = std::make_shared<FakeMenuItem>(std::move(id), std::move(label), enabled, std::move(accelerator));
    // Every created item is kept in m_menu_items, which is what check_item() searches.
    m_menu_items.push_back(item);
    return std::shared_ptr<MenuItem>(item);
}

Result<std::shared_ptr<CheckMenuItem>> FakeApplication::create_check_menu_item(std::string id, std::string label, bool enabled, bool checked, std::optional<std::string> accelerator)
{
    // The argument carries the initial state, as "create_check_menu_item dark checked".
    if (auto failure = m_recorder->record("create_check_menu_item", id + (checked ? " checked" : " unchecked")))
        return *failure;
    auto item = std::make_shared<FakeCheckMenuItem>(m_recorder, std::move(id), std::move(label), enabled, checked, std::move(accelerator));
    m_menu_items.push_back(item);
    return std::shared_ptr<CheckMenuItem>(item);
}

Result<std::shared_ptr<MenuItem>> FakeApplication::create_separator()
{
    if (auto failure = m_recorder->record("create_separator"))
        return *failure;
    auto item = std::make_shared<FakeSeparator>();
    m_menu_items.push_back(item);
    return std::shared_ptr<MenuItem>(item);
}

Result<std::shared_ptr<Menu>> FakeApplication::create_menu(std::vector<std::shared_ptr<MenuItem>> items)
{
    std::string ids;
    for (auto& item : items) {
        if (!ids.empty())
            ids += ',';
        auto* fake = dynamic_cast<FakeMenuItem*>(item.get());
        // Separators are written as "-": items open, a separator and quit give "create_menu
        // open,-,quit". An item that is not a FakeMenuItem uses its id().
        ids += fake && fake->is_separator() ? std::string("-") : item->id();
    }
    // The failure check comes after the id list is built but before the menu is stored, so a
    // failed call keeps no menu.
    if (auto failure = m_recorder->record("create_menu", ids))
        return *failure;
    auto menu = std::make_shared<FakeMenu>(std::move(items));
    m_menus.push_back(menu);
    return std::shared_ptr<Menu>(menu);
}

Result<void> FakeApplication::create_tray_icon(TrayIconSettings settings)
{
    if (auto failure = m_recorder->record("create_tray_icon", settings.id))
        return *failure;
    // The settings are kept whole for tests to inspect.
    m_tray_icons.push_back(std::move(settings));
    return { };
}

void FakeApplication::exit(int status)
{
    // Only records and stores the status; a failure registered for "exit" is ignored.
    m_recorder->record("exit", std::to_string(status));
    m_exit_status = status;
}

} // namespace platform::testing
