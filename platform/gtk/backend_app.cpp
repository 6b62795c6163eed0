#include "backend_app.h"

#include "config_dir.h"
#include "local_content_scheme.h"
#include "main_thread.h"
#include "page_bridge.h"
#include "tray.h"
#include "web_window.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <unistd.h>

namespace platform::gtk {

BackendApp::BackendApp(BackendParameters&& parameters)
    : m_parameters(std::move(parameters))
{
}

BackendApp::~BackendApp()
{
    m_windows.clear();
    if (m_web_context)
        g_object_unref(m_web_context);
}

BackendApp* BackendApp::create(BackendParameters& parameters, Error& error)
{
    auto* app = new BackendApp(std::move(parameters));
    Result<void> initialised = app->initialise();
    if (!initialised) {
        error = initialised.error();
        // GTK may be half set up; the process is about to end anyway.
        return nullptr;
    }
    return app;
}

static std::string user_folder(const char* base, const std::string& bundle_id)
{
    return std::string(base) + "/" + bundle_id;
}

static void set_default_window_icon(const std::optional<WindowIcon>& icon)
{
    if (!icon || !icon->width || !icon->height || icon->rgba_pixels.size() < size_t(icon->width) * icon->height * 4)
        return;
    // GdkPixbuf keeps straight alpha too; copy so the pixbuf owns its bytes.
    GBytes* bytes = g_bytes_new(icon->rgba_pixels.data(), size_t(icon->width) * icon->height * 4);
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, int(icon->width), int(icon->height), int(icon->width * 4));
    g_bytes_unref(bytes);
    gtk_window_set_default_icon(pixbuf);
    g_object_unref(pixbuf);
}

// The app that ends when the display connection is lost; there is one.
static BackendApp* s_app_of_display;
static XIOErrorHandler s_toolkit_io_error_handler;

// Xlib calls this, on the main thread, when the connection to the X server is
// gone, and ends the process when it returns. The toolkit's own handler
// (which says so on standard error and ends the process) still runs, after
// the geometry that the windows last had has been written.
static int on_display_lost(Display* display)
{
    if (s_app_of_display)
        s_app_of_display->save_without_display();
    if (s_toolkit_io_error_handler)
        return s_toolkit_io_error_handler(display);
    std::fflush(nullptr);
    _exit(1);
}

static gboolean on_end_of_session_signal(gpointer data)
{
    // The toolkit handles one event per turn of the loop, and the signal is
    // handled in the same turn: what the window manager reported before it
    // (the configure of a move to another display, the state after an
    // unmaximize) would still wait in the queue. It is taken in first.
    GdkDisplay* display = gdk_display_get_default();
    while (GdkEvent* event = gdk_display_get_event(display)) {
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    // The end of the session, or a plain kill: the same exit as Quit.
    static_cast<BackendApp*>(data)->exit(0);
    return G_SOURCE_REMOVE;
}

// A signal that whoever started the app ignored (nohup ignores SIGHUP, a
// shell ignores SIGINT for its background jobs) was meant not to end it.
// GLib's handler would replace that disposition, so read it first.
static bool ignored_at_start(int signal)
{
    struct sigaction disposition { };
    return !sigaction(signal, nullptr, &disposition) && !(disposition.sa_flags & SA_SIGINFO) && disposition.sa_handler == SIG_IGN;
}

Result<void> BackendApp::initialise()
{
    // Desktops match windows to the installed desktop entry by their class
    // (WM_CLASS), which the toolkit makes from the program name. Take it from
    // the real executable, so that a link or a launcher starting the program
    // by another name does not change it.
    std::error_code no_executable;
    if (auto executable = std::filesystem::read_symlink("/proc/self/exe", no_executable); !no_executable && !executable.filename().empty())
        g_set_prgname(executable.filename().c_str());

    // Absolute window positions need X11 (XWayland on Wayland desktops).
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr))
        return make_error("cannot open an X11 display");
    adopt_main_thread();

    // Started at login and only hidden on close, the app usually ends with
    // the session: by SIGTERM (or SIGHUP, SIGINT, unless the app was started
    // with them ignored), or by losing the display. Both keep the windows'
    // geometry. GDK installs its display-loss handler when it opens the
    // display, so ours goes on top of it now.
    for (int signal : { SIGTERM, SIGINT, SIGHUP }) {
        if (!ignored_at_start(signal))
            g_unix_signal_add(signal, on_end_of_session_signal, this);
    }
    s_app_of_display = this;
    s_toolkit_io_error_handler = XSetIOErrorHandler(on_display_lost);

    const AppContext& context = m_parameters.context;
    if (!context.package.package_name.empty())
        g_set_application_name(context.package.package_name.c_str());
    set_default_window_icon(context.window_icon);

    // Site data (cookies, storage, caches) is kept between runs in folders
    // of the application's own.
    const std::string& bundle_id = context.settings.identity.bundle_id;
    if (bundle_id.empty() || bundle_id.find('/') != std::string::npos || bundle_id == "." || bundle_id == "..")
        return make_error("invalid application identifier");
    std::string data_folder = user_folder(g_get_user_data_dir(), bundle_id);
    std::string cache_folder = user_folder(g_get_user_cache_dir(), bundle_id);
    WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
        "base-data-directory", data_folder.c_str(),
        "base-cache-directory", cache_folder.c_str(),
        nullptr);
    m_web_context = webkit_web_context_new_with_website_data_manager(data_manager);
    g_object_unref(data_manager);
    std::string cookie_file = data_folder + "/cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(m_web_context),
        cookie_file.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

    // The web processes run in the engine's sandbox. Test harnesses that
    // cannot host it set WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1, which the
    // engine honours by itself.
    webkit_web_context_set_sandbox_enabled(m_web_context, TRUE);

    register_local_content_scheme(*this);
    register_page_bridge_scheme(*this);

    // The screen tells every change of the arrangement at once, after the
    // display's list of monitors and its primary one are brought up to date
    // (a monitor's own removal is told while the primary one is not yet).
    g_signal_connect(gdk_screen_get_default(), "monitors-changed", G_CALLBACK(on_monitors_changed), this);
    return {};
}

void BackendApp::on_monitors_changed(GdkScreen*, gpointer data)
{
    auto& app = *static_cast<BackendApp*>(data);
    if (app.m_exiting)
        return;
    for (Window* window : app.live_windows())
        window->displays_changed();
    // A listener may add another one; those added meanwhile wait for the
    // next change.
    std::vector<DisplaysListener> listeners = app.m_displays_listeners;
    for (const DisplaysListener& listener : listeners)
        listener();
}

void BackendApp::add_displays_listener(DisplaysListener listener)
{
    on_main_thread([&] { m_displays_listeners.push_back(std::move(listener)); });
}

gboolean BackendApp::on_loop_ready(gpointer data)
{
    auto& app = *static_cast<BackendApp*>(data);
    if (app.m_parameters.hooks.started)
        app.m_parameters.hooks.started(app);
    if (app.m_parameters.setup) {
        Result<void> setup = app.m_parameters.setup(app);
        if (!setup) {
            if (app.m_parameters.setup_failed)
                app.m_parameters.setup_failed(setup.error());
            std::fflush(nullptr);
            std::abort();
        }
    }
    app.emit_run_event(RunEvent::Kind::Ready);
    return G_SOURCE_REMOVE;
}

void BackendApp::run(RunEventHandler handler)
{
    m_run_event_handler = std::move(handler);
    post_to_main_thread(on_loop_ready, this);
    gtk_main();
    exit_on_main_thread(0);
}

void BackendApp::emit_run_event(RunEvent::Kind kind)
{
    if (!m_run_event_handler)
        return;
    RunEvent event;
    event.kind = kind;
    event.has_visible_windows = std::any_of(m_windows.begin(), m_windows.end(), [](const std::unique_ptr<Window>& window) {
        return !window->is_destroyed() && gtk_widget_get_visible(GTK_WIDGET(window->gtk_window()));
    });
    m_run_event_handler(*this, event);
}

void BackendApp::exit(int status)
{
    on_main_thread([&] { exit_on_main_thread(status); });
}

void BackendApp::exit_on_main_thread(int status)
{
    if (!m_exiting) {
        m_exiting = true;
        // The display is still there: a place that a change of the displays
        // may have moved the windows to is asked for now.
        for (Window* window : live_windows())
            window->take_place_after_displays_change_now();
        settle_windows();
        emit_run_event(RunEvent::Kind::ExitRequested);
        emit_run_event(RunEvent::Kind::Exit);
        if (m_parameters.hooks.exiting)
            m_parameters.hooks.exiting(*this);
    }
    std::fflush(nullptr);
    _exit(status);
}

void BackendApp::save_without_display()
{
    // No run events: their handlers might use the display. The windows
    // answer from what the toolkit last knew.
    if (m_exiting)
        return;
    m_exiting = true;
    m_display_lost = true;
    settle_windows();
    if (m_parameters.hooks.exiting)
        m_parameters.hooks.exiting(*this);
}

void BackendApp::settle_windows()
{
    // A move or resize that the window manager reported just before the end
    // is told before anything reads the windows for the last time.
    for (Window* window : live_windows())
        window->settle_now();
}

Window* BackendApp::find_window(std::string_view label)
{
    for (auto& window : m_windows) {
        if (!window->is_destroyed() && window->label() == label)
            return window.get();
    }
    return nullptr;
}

platform::Window* BackendApp::window(std::string_view label)
{
    return on_main_thread([&]() -> platform::Window* { return find_window(label); });
}

std::vector<std::string> BackendApp::window_labels()
{
    return on_main_thread([&] {
        std::vector<std::string> labels;
        for (Window* window : live_windows())
            labels.push_back(window->label());
        return labels;
    });
}

Result<platform::Window*> BackendApp::create_window(WindowSettings settings)
{
    return on_main_thread([&]() -> Result<platform::Window*> {
        if (settings.label.empty())
            return make_error("a window needs a label");
        if (find_window(settings.label))
            return make_error("a window labelled " + settings.label + " already exists");
        // A window to be restored is first shown once the restore has given
        // it its place, size and state: shown before, it would appear at its
        // default size, and the window manager would report that size
        // before the maximized state that the restore asks for.
        bool visible = settings.visible;
        bool focused = settings.focused;
        bool restored_first = visible && m_parameters.hooks.window_created;
        if (restored_first)
            settings.visible = false;
        Result<std::unique_ptr<Window>> created = Window::create(*this, std::move(settings));
        if (!created)
            return created.error();
        Window* window = created.value().get();
        m_windows.push_back(std::move(created.value()));
        if (m_parameters.hooks.window_created)
            m_parameters.hooks.window_created(*this, *window);
        if (restored_first)
            window->appear(focused);
        return static_cast<platform::Window*>(window);
    });
}

Window* BackendApp::window_for_web_view(WebKitWebView* web_view)
{
    if (!web_view)
        return nullptr;
    auto* window = static_cast<Window*>(g_object_get_data(G_OBJECT(web_view), "platform-window"));
    return window && !window->is_destroyed() ? window : nullptr;
}

std::vector<Window*> BackendApp::live_windows()
{
    std::vector<Window*> windows;
    for (auto& window : m_windows) {
        if (!window->is_destroyed())
            windows.push_back(window.get());
    }
    return windows;
}

void BackendApp::window_destroyed(Window&)
{
    // The objects stay: the application may still hold pointers to them, and
    // every operation on a destroyed window answers an error. With no window
    // left, the application ends.
    if (live_windows().empty() && !m_exiting)
        exit_on_main_thread(0);
}

static Monitor monitor_of(GdkMonitor* monitor)
{
    int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
    GdkRectangle geometry;
    GdkRectangle work_area;
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work_area);
    Monitor result;
    result.scale_factor = scale;
    result.position = { geometry.x * scale, geometry.y * scale };
    result.size = { static_cast<uint32_t>(std::max(0, geometry.width * scale)), static_cast<uint32_t>(std::max(0, geometry.height * scale)) };
    result.work_area_position = { work_area.x * scale, work_area.y * scale };
    result.work_area_size = { static_cast<uint32_t>(std::max(0, work_area.width * scale)), static_cast<uint32_t>(std::max(0, work_area.height * scale)) };
    if (const char* model = gdk_monitor_get_model(monitor))
        result.name = model;
    return result;
}

Result<std::optional<Monitor>> BackendApp::primary_monitor()
{
    return on_main_thread([&]() -> Result<std::optional<Monitor>> {
        GdkDisplay* display = gdk_display_get_default();
        if (!display)
            return make_error("no display");
        GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
        if (!monitor)
            return std::optional<Monitor>();
        return std::optional<Monitor>(monitor_of(monitor));
    });
}

std::vector<Monitor> BackendApp::monitors()
{
    return on_main_thread([&] {
        std::vector<Monitor> monitors;
        if (GdkDisplay* display = gdk_display_get_default()) {
            int count = gdk_display_get_n_monitors(display);
            for (int i = 0; i < count; ++i) {
                if (GdkMonitor* monitor = gdk_display_get_monitor(display, i))
                    monitors.push_back(monitor_of(monitor));
            }
        }
        return monitors;
    });
}

Result<PhysicalPosition> BackendApp::cursor_position()
{
    return on_main_thread([&]() -> Result<PhysicalPosition> {
        GdkDisplay* display = gdk_display_get_default();
        GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        if (!pointer)
            return make_error("no pointer");
        int x = 0, y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        // GDK counts in logical units of the whole screen, scaled alike.
        int scale = 1;
        if (GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y))
            scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
        return PhysicalPosition { x * scale, y * scale };
    });
}

Result<std::filesystem::path> BackendApp::app_config_dir()
{
    return app_config_dir_from_environment(m_parameters.context.settings.identity.bundle_id);
}

Result<std::shared_ptr<MenuItem>> BackendApp::create_menu_item(std::string id, std::string label, bool enabled, std::optional<std::string> accelerator)
{
    return on_main_thread([&] { return make_menu_item(std::move(id), std::move(label), enabled, std::move(accelerator)); });
}

Result<std::shared_ptr<CheckMenuItem>> BackendApp::create_check_menu_item(std::string id, std::string label, bool enabled, bool checked, std::optional<std::string> accelerator)
{
    return on_main_thread([&] { return make_check_menu_item(std::move(id), std::move(label), enabled, checked, std::move(accelerator)); });
}

Result<std::shared_ptr<MenuItem>> BackendApp::create_separator()
{
    return on_main_thread([&] { return make_separator(); });
}

Result<std::shared_ptr<Menu>> BackendApp::create_menu(std::vector<std::shared_ptr<MenuItem>> items)
{
    return on_main_thread([&] { return make_menu(std::move(items)); });
}

Result<void> BackendApp::create_tray_icon(TrayIconSettings settings)
{
    return on_main_thread([&] { return make_tray_icon(std::move(settings)); });
}

} // namespace platform::gtk

extern "C" __attribute__((visibility("default"))) platform::App* platform_create_backend(platform::BackendParameters* parameters, platform::Error* error)
{
    return platform::gtk::BackendApp::create(*parameters, *error);
}
