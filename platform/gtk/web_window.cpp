#include "web_window.h"

#include "backend_app.h"
#include "click_through.h"
#include "failed_load.h"
#include "main_thread.h"
#include "menu_bar.h"
#include "page_scripts.h"
#include "schemes.h"
#include "uncomposited_screen.h"
#include "users_own_place.h"
#include "window_activation.h"
#include "window_frame.h"
#include "window_placement.h"
#include "window_theme.h"

#include <cmath>
#include <utility>
#include <variant>

namespace platform::gtk {

static Error destroyed_error(const std::string& label)
{
    return make_error("window " + label + " has been destroyed");
}

// scheme "://" host [":" port]: the origin as local content answers name it,
// also for schemes whose standard origin would be opaque.
static std::string origin_of(const Url& url)
{
    std::string origin(url.scheme());
    origin += "://";
    origin += url.host();
    if (url.port())
        origin += ":" + std::to_string(*url.port());
    return origin;
}

static int logical_length(double value)
{
    if (!(value > 0))
        return 1;
    return static_cast<int>(std::lround(std::min(value, 1e6)));
}

Window::Window(BackendApp& app, std::string label)
    : m_app(app)
    , m_label(std::move(label))
{
}

Window::~Window()
{
    stop_waiting_for_settling();
    stop_waiting_for_displays();
    if (m_window) {
        g_signal_handlers_disconnect_by_data(m_window, this);
        g_signal_handlers_disconnect_by_data(m_web_view, this);
        gtk_widget_destroy(GTK_WIDGET(m_window));
    }
}

Result<std::unique_ptr<Window>> Window::create(BackendApp& app, WindowSettings settings)
{
    std::unique_ptr<Window> window(new Window(app, settings.label));
    window->build(settings);
    return window;
}

void Window::build(WindowSettings& settings)
{
    std::string first_uri;
    if (auto* page = std::get_if<LocalPage>(&settings.content)) {
        std::string_view path = page->path;
        while (!path.empty() && path.front() == '/')
            path.remove_prefix(1);
        first_uri = std::string(local_content_origin) + "/" + std::string(path);
        m_first_page_origin = std::string(local_content_origin);
    } else {
        const Url& url = std::get<Url>(settings.content);
        first_uri = std::string(url.href());
        m_first_page_origin = origin_of(url);
    }
    m_on_navigation = std::move(settings.on_navigation);
    m_intercept_file_drops = settings.drag_drop_handler;

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    m_window = GTK_WINDOW(window);
    gtk_window_set_title(m_window, settings.title.c_str());
    gtk_window_set_resizable(m_window, settings.resizable);
    gtk_window_set_decorated(m_window, settings.decorations);
    if (settings.transparent) {
        GdkScreen* screen = gtk_widget_get_screen(window);
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen))
            gtk_widget_set_visual(window, visual);
        gtk_widget_set_app_paintable(window, TRUE);
        g_signal_connect(window, "draw", G_CALLBACK(on_draw_transparent), this);
    }
    // Shadows belong to the window manager's frame on X11 (server-side
    // decorations); an undecorated window has none, so `shadow` asks nothing
    // more of GTK.
    if (settings.always_on_top)
        gtk_window_set_keep_above(m_window, TRUE);
    if (settings.visible_on_all_workspaces)
        gtk_window_stick(m_window);
    if (!settings.focused) {
        // Not focused when it appears; it may take focus later (set_focus).
        gtk_window_set_focus_on_map(m_window, FALSE);
        gtk_window_set_accept_focus(m_window, FALSE);
        m_restore_focus_on_map = true;
    }

    // The web view: one user content manager per window, so that each window
    // has its own init scripts, over the application's shared web context.
    WebKitUserContentManager* content_manager = webkit_user_content_manager_new();
    auto add_script = [content_manager](const char* source, WebKitUserContentInjectedFrames frames) {
        WebKitUserScript* script = webkit_user_script_new(source, frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content_manager, script);
        webkit_user_script_unref(script);
    };
    const AppContext& context = m_app.context();
    if (context.settings.freeze_object_prototype)
        add_script("Object.freeze(Object.prototype);", WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
    add_script(platform_page_script(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
    if (context.page_api_scripts) {
        for (const std::string& source : *context.page_api_scripts)
            add_script(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
    }
    for (const InitScript& script : settings.init_scripts)
        add_script(script.source.c_str(), script.main_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
    m_web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
        "web-context", m_app.web_context(),
        "user-content-manager", content_manager,
        nullptr));
    g_object_unref(content_manager);
    g_object_set_data(G_OBJECT(m_web_view), "platform-window", this);
    if (settings.transparent) {
        GdkRGBA clear { 0, 0, 0, 0 };
        webkit_web_view_set_background_color(m_web_view, &clear);
        show_nothing_on_failed_load(m_web_view);
    }

    // Sizes: GTK works in logical units already (it multiplies by the
    // display's scale factor itself).
    LogicalSize size = settings.inner_size;
    if (settings.min_inner_size) {
        size.width = std::max(size.width, settings.min_inner_size->width);
        size.height = std::max(size.height, settings.min_inner_size->height);
        if (settings.resizable)
            gtk_widget_set_size_request(GTK_WIDGET(m_web_view), logical_length(settings.min_inner_size->width), logical_length(settings.min_inner_size->height));
    }
    if (!settings.resizable)
        gtk_widget_set_size_request(GTK_WIDGET(m_web_view), logical_length(size.width), logical_length(size.height));

    // Decorated windows carry the default application menu above the page.
    if (settings.decorations) {
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        GtkWidget* menu_bar = make_menu_bar(m_window, context.package.package_name,
            context.package.package_version.to_string(), MenuBarActions { [&app = m_app] { app.exit(0); } });
        if (menu_bar) {
            gtk_box_pack_start(GTK_BOX(box), menu_bar, FALSE, FALSE, 0);
            m_menu_bar = menu_bar;
        }
        gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(m_web_view), TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(window), box);
        gtk_widget_show_all(box);
    } else {
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(m_web_view));
        gtk_widget_show(GTK_WIDGET(m_web_view));
    }
    if (settings.transparent)
        show_only_while_composited(m_window);
    // The inner size is the page's: the menu bar comes on top of it.
    gtk_window_set_default_size(m_window, logical_length(size.width), logical_length(size.height) + menu_bar_height());

    // Position: given, or centred on the primary display's work area.
    if (settings.position) {
        gtk_window_move(m_window, static_cast<int>(std::lround(settings.position->x)), static_cast<int>(std::lround(settings.position->y)));
        mark_as_users_own(m_window, static_cast<GdkWindowHints>(GDK_HINT_USER_POS | GDK_HINT_USER_SIZE));
        m_place_to_keep = GdkPoint { static_cast<int>(std::lround(settings.position->x)), static_cast<int>(std::lround(settings.position->y)) };
    } else if (settings.centered) {
        Result<std::optional<Monitor>> monitor = m_app.primary_monitor();
        if (monitor && monitor.value()) {
            const Monitor& primary = *monitor.value();
            LogicalPosition centred = centered_window_position(settings.inner_size, settings.min_inner_size,
                primary.scale_factor, primary.work_area_position, primary.work_area_size);
            gtk_window_move(m_window, static_cast<int>(std::lround(centred.x)), static_cast<int>(std::lround(centred.y)));
        }
    }

    g_signal_connect(m_web_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(m_web_view, "create", G_CALLBACK(on_create), this);
    g_signal_connect(m_web_view, "button-press-event", G_CALLBACK(on_button_press), this);
    g_signal_connect(m_web_view, "drag-drop", G_CALLBACK(on_drag_drop), this);
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), this);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_out), this);
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), this);
    g_signal_connect(window, "map-event", G_CALLBACK(on_map_event), this);
    g_signal_connect(window, "unmap", G_CALLBACK(on_unmap), this);
    g_signal_connect(window, "property-notify-event", G_CALLBACK(on_property_notify), this);
    g_signal_connect(window, "notify::scale-factor", G_CALLBACK(on_scale_factor), this);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);

    // Realised even while hidden, so that click-through and the geometry
    // queries have a native window to work on. The frame extents that the
    // window manager publishes arrive as property notifications.
    gtk_widget_add_events(window, GDK_PROPERTY_CHANGE_MASK);
    gtk_widget_realize(window);
    gdk_window_add_filter(gtk_widget_get_window(window), on_x_event, this);
    m_reports.frame_reported(frame_edges(gtk_widget_get_window(window)));

    // Window managers read what click-through means for them (no task-list
    // entry, no focus) when they take the window, and some never look again.
    if (settings.ignore_cursor_events)
        set_click_through(m_window, true);

    webkit_web_view_load_uri(m_web_view, first_uri.c_str());

    if (settings.focused)
        gtk_widget_grab_focus(GTK_WIDGET(m_web_view));
    if (settings.visible)
        appear(settings.focused);
}

void Window::appear(bool focused)
{
    if (!m_window)
        return;
    if (focused)
        gtk_window_present(m_window);
    else
        gtk_widget_show(GTK_WIDGET(m_window));
}

int Window::menu_bar_height() const
{
    // The height that the window's box gives the menu bar: its natural one.
    // The same number converts both ways between page area and window, so a
    // size read back is the size that was set.
    if (!m_menu_bar || !gtk_widget_get_visible(m_menu_bar))
        return 0;
    int natural = 0;
    gtk_widget_get_preferred_height(m_menu_bar, nullptr, &natural);
    return std::max(0, natural);
}

int Window::gtk_scale() const
{
    return m_window ? std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(m_window))) : 1;
}

void Window::emit(const WindowEvent& event)
{
    // Listeners may add listeners; walk by index over a stable count.
    size_t count = m_listeners.size();
    for (size_t i = 0; i < count && i < m_listeners.size(); ++i) {
        WindowEventListener listener = m_listeners[i];
        listener(event);
    }
}

bool Window::decide_navigation(const char* uri)
{
    if (!m_on_navigation || !uri)
        return true;
    // Text that is no URL goes on without asking.
    std::optional<Url> url = Url::parse(uri);
    if (!url)
        return true;
    return m_on_navigation(*url);
}

gboolean Window::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
{
    auto* self = static_cast<Window*>(data);
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        // Main frame and sub-frames alike arrive here. The engine tells only
        // from the response whether a navigation becomes a download, so every
        // navigation is asked about here.
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (self->decide_navigation(uri))
            webkit_policy_decision_use(decision);
        else
            webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        // No window is ever made for a page.
        webkit_policy_decision_ignore(decision);
        return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
        break;
    }
    return FALSE;
}

GtkWidget* Window::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer)
{
    return nullptr;
}

gboolean Window::on_button_press(GtkWidget*, GdkEventButton* event, gpointer data)
{
    auto* self = static_cast<Window*>(data);
    if (event->type == GDK_BUTTON_PRESS)
        self->m_last_button_press = ButtonPress { event->button, static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time };
    return FALSE;
}

gboolean Window::on_drag_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer data)
{
    auto* self = static_cast<Window*>(data);
    if (!self->m_intercept_file_drops || gtk_drag_get_source_widget(context))
        return FALSE;
    // The platform takes file drops from other applications: the engine
    // would otherwise open the dropped file in place of the page.
    for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
        gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(target->data));
        bool is_uri_list = name && g_str_equal(name, "text/uri-list");
        g_free(name);
        if (is_uri_list) {
            gtk_drag_finish(context, FALSE, FALSE, time);
            return TRUE;
        }
    }
    return FALSE;
}

gboolean Window::on_delete(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* self = static_cast<Window*>(data);
    self->settle_now();
    WindowEvent event(WindowEvent::Kind::CloseRequested);
    self->emit(event);
    if (!event.close_prevented() && self->m_window)
        gtk_widget_destroy(GTK_WIDGET(self->m_window));
    return TRUE;
}

gboolean Window::on_focus_in(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* self = static_cast<Window*>(data);
    self->m_focused = true;
    self->emit(WindowEvent(WindowEvent::Kind::Focused));
    return FALSE;
}

gboolean Window::on_focus_out(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* self = static_cast<Window*>(data);
    self->m_focused = false;
    self->emit(WindowEvent(WindowEvent::Kind::Unfocused));
    return FALSE;
}

gboolean Window::on_draw_transparent(GtkWidget*, cairo_t* cairo, gpointer)
{
    cairo_save(cairo);
    cairo_set_source_rgba(cairo, 0, 0, 0, 0);
    cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cairo);
    cairo_restore(cairo);
    return FALSE;
}

gboolean Window::on_map_event(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* self = static_cast<Window*>(data);
    self->take_map();
    if (std::optional<GdkPoint> place = std::exchange(self->m_place_to_keep, std::nullopt)) {
        // Some window managers (awesome) place every new window themselves,
        // even one whose place is the user's own: it is put back once. The
        // server is asked directly, since the toolkit may not have heard of
        // the window manager's placement yet and would take the move for
        // one already made. A window manager that moves it again has the
        // last word.
        if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(self->m_window)))
            gdk_window_move(native, place->x, place->y);
    }
    if (self->m_restore_focus_on_map) {
        // It appeared without taking focus; from now on it may be focused on
        // request like any other window.
        self->m_restore_focus_on_map = false;
        g_idle_add([](gpointer window) -> gboolean {
            // Unless it lets clicks through meanwhile: then it takes focus
            // when that goes off.
            if (!is_click_through(GTK_WINDOW(window)))
                gtk_window_set_accept_focus(GTK_WINDOW(window), TRUE);
            g_object_unref(window);
            return G_SOURCE_REMOVE;
        }, g_object_ref(self->m_window));
    }
    return FALSE;
}

void Window::on_scale_factor(GObject*, GParamSpec*, gpointer data)
{
    static_cast<Window*>(data)->emit(WindowEvent(WindowEvent::Kind::ScaleFactorChanged));
}

void Window::on_destroy(GtkWidget* widget, gpointer data)
{
    auto* self = static_cast<Window*>(data);
    self->stop_waiting_for_settling();
    if (GdkWindow* native = gtk_widget_get_window(widget))
        gdk_window_remove_filter(native, on_x_event, self);
    self->stop_waiting_for_displays();
    g_signal_handlers_disconnect_by_data(self->m_web_view, self);
    g_signal_handlers_disconnect_by_data(self->m_window, self);
    g_object_set_data(G_OBJECT(self->m_web_view), "platform-window", nullptr);
    self->m_window = nullptr;
    self->m_web_view = nullptr;
    self->emit(WindowEvent(WindowEvent::Kind::Destroyed));
    self->m_app.window_destroyed(*self);
}

// Operations ------------------------------------------------------------------

template<typename Function>
static auto on_live_window(Window& window, Function&& function) -> std::invoke_result_t<Function&>
{
    using Value = std::invoke_result_t<Function&>;
    return on_main_thread([&]() -> Value {
        if (window.is_destroyed())
            return destroyed_error(window.label());
        return function();
    });
}

Result<void> Window::show()
{
    return on_live_window(*this, [&]() -> Result<void> {
        // A window that takes focus when shown is mapped with the time of the
        // user's action that shows it: a window manager raises a new window
        // only for a user time newer than that of the window in front.
        if (!gtk_widget_get_visible(GTK_WIDGET(m_window)) && gtk_window_get_focus_on_map(m_window))
            stamp_user_action_time(m_window);
        gtk_widget_show(GTK_WIDGET(m_window));
        return {};
    });
}

Result<void> Window::hide()
{
    return on_live_window(*this, [&]() -> Result<void> {
        // Off screen at once: the toolkit tells of the withdrawal later.
        stop_waiting_for_settling();
        tell(m_reports.withdrawn(state_in_server_while_holding()));
        m_present_on_map.hidden();
        gtk_widget_hide(GTK_WIDGET(m_window));
        return {};
    });
}

Result<void> Window::set_focus()
{
    return on_live_window(*this, [&]() -> Result<void> {
        gtk_window_set_accept_focus(m_window, TRUE);
        guint32 time = present_to_user(m_window);
        if (!m_reports.record().on_screen())
            m_present_on_map.asked(time);
        gtk_widget_grab_focus(GTK_WIDGET(m_web_view));
        return {};
    });
}

Result<void> Window::unminimize()
{
    return on_live_window(*this, [&]() -> Result<void> {
        gtk_window_deiconify(m_window);
        return {};
    });
}

Result<void> Window::navigate(const Url& url)
{
    std::string uri(url.href());
    return on_live_window(*this, [&]() -> Result<void> {
        webkit_web_view_load_uri(m_web_view, uri.c_str());
        return {};
    });
}

Result<void> Window::set_ignore_cursor_events(bool ignore)
{
    return on_live_window(*this, [&]() -> Result<void> {
        set_click_through(m_window, ignore);
        return {};
    });
}

Result<void> Window::start_dragging()
{
    return on_live_window(*this, [&]() -> Result<void> {
        if (!m_last_button_press)
            return make_error("no mouse button press to start dragging from");
        const ButtonPress& press = *m_last_button_press;
        gtk_window_begin_move_drag(m_window, static_cast<gint>(press.button), press.x_root, press.y_root, press.time);
        return {};
    });
}

Result<void> Window::add_event_listener(WindowEventListener listener)
{
    return on_live_window(*this, [&]() -> Result<void> {
        m_listeners.push_back(std::move(listener));
        return {};
    });
}

Result<PhysicalPosition> Window::outer_position()
{
    return on_live_window(*this, [&]() -> Result<PhysicalPosition> {
        // Where the window stands is tracked from what the server reported
        // while it was on screen, or what was asked while it was not: asking
        // X again would be a round trip, and at the end of a session the
        // server may be going away.
        if (std::optional<PhysicalPosition> known = m_reports.record().position())
            return *known;
        if (!m_reports.record().on_screen()) {
            // Never placed nor shown: where the toolkit will map it.
            int scale = gtk_scale();
            int x = 0, y = 0;
            gtk_window_get_position(m_window, &x, &y);
            return PhysicalPosition { x * scale, y * scale };
        }
        if (m_app.display_lost())
            return make_error("the display is gone");
        if (std::optional<PhysicalPosition> position = reported_position()) {
            FrameEdges frame = m_reports.frame().value_or(measured_frame_edges().value_or(FrameEdges {}));
            return PhysicalPosition { position->x - frame.left, position->y - frame.top };
        }
        return make_error("window " + m_label + " has no native window");
    });
}

Result<PhysicalPosition> Window::inner_position()
{
    return on_live_window(*this, [&]() -> Result<PhysicalPosition> {
        if (m_app.display_lost())
            return make_error("the display is gone");
        int scale = gtk_scale();
        int x = 0, y = 0;
        if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(m_window)))
            gdk_window_get_origin(native, &x, &y);
        else
            gtk_window_get_position(m_window, &x, &y);
        return PhysicalPosition { x * scale, (y + menu_bar_height()) * scale };
    });
}

Result<PhysicalSize> Window::outer_size()
{
    return on_live_window(*this, [&]() -> Result<PhysicalSize> {
        int scale = gtk_scale();
        int width = 0, height = 0;
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(m_window));
        if (native && gtk_widget_get_mapped(GTK_WIDGET(m_window))) {
            GdkRectangle frame;
            gdk_window_get_frame_extents(native, &frame);
            width = frame.width;
            height = frame.height;
        } else {
            gtk_window_get_size(m_window, &width, &height);
        }
        return PhysicalSize { static_cast<uint32_t>(std::max(0, width * scale)), static_cast<uint32_t>(std::max(0, height * scale)) };
    });
}

Result<PhysicalSize> Window::inner_size()
{
    return on_live_window(*this, [&]() -> Result<PhysicalSize> {
        // What the window manager last reported and was told, as for the
        // place; and the normal size at once when the window leaves
        // maximized or full screen.
        if (std::optional<PhysicalSize> known = m_reports.record().size())
            return *known;
        int scale = gtk_scale();
        int width = 0, height = 0;
        gtk_window_get_size(m_window, &width, &height);
        height -= menu_bar_height();
        return PhysicalSize { static_cast<uint32_t>(std::max(0, width * scale)), static_cast<uint32_t>(std::max(0, height * scale)) };
    });
}

Result<double> Window::scale_factor()
{
    return on_live_window(*this, [&]() -> Result<double> { return static_cast<double>(gtk_scale()); });
}

Result<bool> Window::is_maximized()
{
    return on_live_window(*this, [&]() -> Result<bool> {
        return m_reports.record().maximized();
    });
}

Result<bool> Window::is_minimized()
{
    return on_live_window(*this, [&]() -> Result<bool> { return (m_state & GDK_WINDOW_STATE_ICONIFIED) != 0; });
}

Result<bool> Window::is_visible()
{
    return on_live_window(*this, [&]() -> Result<bool> { return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(m_window))); });
}

Result<bool> Window::is_decorated()
{
    return on_live_window(*this, [&]() -> Result<bool> { return static_cast<bool>(gtk_window_get_decorated(m_window)); });
}

Result<bool> Window::is_fullscreen()
{
    return on_live_window(*this, [&]() -> Result<bool> {
        return m_reports.record().fullscreen();
    });
}

Result<bool> Window::is_resizable()
{
    return on_live_window(*this, [&]() -> Result<bool> { return static_cast<bool>(gtk_window_get_resizable(m_window)); });
}

Result<bool> Window::is_focused()
{
    return on_live_window(*this, [&]() -> Result<bool> { return m_focused; });
}

Result<bool> Window::is_always_on_top()
{
    return on_live_window(*this, [&]() -> Result<bool> {
        // GDK keeps the state that the window manager reports (a user may
        // switch it from the window's menu), and the one asked for until a
        // window manager does. The window is realised when it is made.
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(m_window));
        return native && (gdk_window_get_state(native) & GDK_WINDOW_STATE_ABOVE);
    });
}

Result<bool> Window::is_closable()
{
    return on_live_window(*this, [&]() -> Result<bool> { return static_cast<bool>(gtk_window_get_deletable(m_window)); });
}

Result<bool> Window::is_maximizable()
{
    // GTK pins a fixed-size window's size hints, and window managers offer
    // no maximising for it.
    return on_live_window(*this, [&]() -> Result<bool> { return static_cast<bool>(gtk_window_get_resizable(m_window)); });
}

Result<bool> Window::is_minimizable()
{
    // GTK 3 has no way to forbid minimising a window.
    return on_live_window(*this, [&]() -> Result<bool> { return true; });
}

Result<bool> Window::is_enabled()
{
    return on_live_window(*this, [&]() -> Result<bool> { return static_cast<bool>(gtk_widget_get_sensitive(GTK_WIDGET(m_window))); });
}

Result<std::string> Window::title()
{
    return on_live_window(*this, [&]() -> Result<std::string> {
        const char* title = gtk_window_get_title(m_window);
        return std::string(title ? title : "");
    });
}

Result<Theme> Window::theme()
{
    return on_live_window(*this, [&]() -> Result<Theme> { return theme_of(GTK_WIDGET(m_window)); });
}

Result<void> Window::set_decorations(bool decorated)
{
    return on_live_window(*this, [&]() -> Result<void> {
        gtk_window_set_decorated(m_window, decorated);
        return {};
    });
}

Result<void> Window::set_position(PhysicalPosition position)
{
    return on_live_window(*this, [&]() -> Result<void> {
        int scale = gtk_scale();
        gtk_window_move(m_window, position.x / scale, position.y / scale);
        mark_as_users_own(m_window, GDK_HINT_USER_POS);
        // Asked for, so no move: only a window manager that puts the window
        // elsewhere makes one.
        m_reports.position_asked(position);
        return {};
    });
}

Result<void> Window::set_size(PhysicalSize size)
{
    return on_live_window(*this, [&]() -> Result<void> {
        if (!size.width || !size.height)
            return make_error("a window size needs a width and a height");
        int scale = gtk_scale();
        int width = std::max<int>(1, static_cast<int>(size.width / scale));
        int height = std::max<int>(1, static_cast<int>(size.height / scale)) + menu_bar_height();
        gtk_window_resize(m_window, width, height);
        mark_as_users_own(m_window, GDK_HINT_USER_SIZE);
        m_reports.size_asked(size);
        return {};
    });
}

// On screen the window manager is asked and reports what it grants. Off
// screen the window keeps the state asked for its next map.
Result<void> Window::maximize()
{
    return on_live_window(*this, [&]() -> Result<void> {
        if (m_reports.record().on_screen()) {
            gtk_window_maximize(m_window);
            return {};
        }
        tell(m_reports.maximized_asked(true));
        prepare_next_map();
        return {};
    });
}

Result<void> Window::unmaximize()
{
    return on_live_window(*this, [&]() -> Result<void> {
        if (m_reports.record().on_screen()) {
            gtk_window_unmaximize(m_window);
            return {};
        }
        tell(m_reports.maximized_asked(false));
        prepare_next_map();
        return {};
    });
}

Result<void> Window::set_fullscreen(bool fullscreen)
{
    return on_live_window(*this, [&]() -> Result<void> {
        if (m_reports.record().on_screen()) {
            if (fullscreen)
                gtk_window_fullscreen(m_window);
            else
                gtk_window_unfullscreen(m_window);
            return {};
        }
        m_reports.fullscreen_asked(fullscreen);
        prepare_next_map();
        return {};
    });
}

} // namespace platform::gtk
