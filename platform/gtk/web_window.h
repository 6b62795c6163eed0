// A toplevel GTK window holding one WebKit web view.
#pragma once

#include "device_pixels.h"
#include "platform/window.h"
#include "present_on_map.h"
#include "window_frame.h"
#include "window_reports.h"

#include <gtk/gtk.h>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include <webkit2/webkit2.h>

namespace platform::gtk {

class BackendApp;

class Window final : public platform::Window {
public:
    // Main thread only. Builds the window from every field of `settings` and
    // starts loading its content.
    static Result<std::unique_ptr<Window>> create(BackendApp&, WindowSettings);
    ~Window() override;

    const std::string& label() const override { return m_label; }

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

    // Main thread only.
    bool is_destroyed() const { return !m_window; }
    // Tells a configure still held as it stands, before the window's
    // geometry is read for good (closing, the end of the session).
    void settle_now();
    // The displays changed: the window manager may move the window without
    // telling it where (window_displays.cpp).
    void displays_changed();
    // The end of the session comes before the place after a change of the
    // displays was read: it is read now.
    void take_place_after_displays_change_now();
    // Shows the window as its creation asks: presented (focused) or not.
    void appear(bool focused);
    WebKitWebView* web_view() const { return m_web_view; }
    GtkWindow* gtk_window() const { return m_window; }
    // The origin of the page the window was created with: scheme "://" host
    // [":" port]. Local content answers carry it as the allowed origin.
    const std::string& first_page_origin() const { return m_first_page_origin; }

private:
    Window(BackendApp&, std::string label);
    void build(WindowSettings&);
    void emit(const WindowEvent&);
    int gtk_scale() const;
    // Logical height of the menu bar above the page, 0 without one.
    int menu_bar_height() const;
    bool decide_navigation(const char* uri);
    // The window's own position where the window manager last reported it.
    std::optional<PhysicalPosition> reported_position();
    // The window's own position and the size given, in device pixels: the
    // server's latest report where the toolkit's values come from it.
    std::optional<WindowBox> reported_box(int logical_width, int logical_height);
    // The frame's edges measured from the window tree, for a window manager
    // that publishes none (a round trip).
    std::optional<FrameEdges> measured_frame_edges();
    // Takes the map of the window: on screen from now on.
    void take_map();
    // Takes a configure of the window on screen, held until it settles: the
    // server's latest report, or the toolkit's place and the size given
    // where the server's answer was lost.
    void take_reported_geometry(int logical_width, int logical_height);
    // The state the server holds for the window this moment, asked while a
    // configure is held (nothing otherwise, or without the display).
    std::optional<WindowManagerState> state_in_server_while_holding();
    // Tells the listeners of a move or a resize.
    void tell(const WindowReports::Changes&);
    void wait_for_settling();
    void stop_waiting_for_settling();
    void take_place_from_server();
    void stop_waiting_for_displays();

    // While the window is off screen, the toolkit keeps for its next map the
    // place, size and states that X is to map it with. It is mapped at its
    // normal place and size in the normal state, and maximized or put full
    // screen once mapped: window managers place a window that is mapped
    // already maximized or full screen without a normal geometry to go back
    // to, or go back to one off by their frame.
    void prepare_next_map();
    void ask_window_manager_for_kept_state();

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
    static gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer);
    static gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer);
    static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer);
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer);
    static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer);
    static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer);
    static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer);
    static gboolean on_draw_transparent(GtkWidget*, cairo_t*, gpointer);
    static gboolean on_map_event(GtkWidget*, GdkEvent*, gpointer);
    static gboolean on_property_notify(GtkWidget*, GdkEventProperty*, gpointer);
    static GdkFilterReturn on_x_event(GdkXEvent*, GdkEvent*, gpointer);
    static void on_unmap(GtkWidget*, gpointer);
    static gboolean on_settled(gpointer);
    static gboolean on_displays_settled(gpointer);
    static void on_scale_factor(GObject*, GParamSpec*, gpointer);
    static void on_destroy(GtkWidget*, gpointer);

    BackendApp& m_app;
    std::string m_label;
    GtkWindow* m_window { nullptr };
    WebKitWebView* m_web_view { nullptr };
    GtkWidget* m_menu_bar { nullptr };
    std::string m_first_page_origin;
    NavigationHandler m_on_navigation;
    bool m_intercept_file_drops { true };
    std::vector<WindowEventListener> m_listeners;

    WindowReports m_reports;
    // The window's latest configure notification, in device pixels.
    std::optional<WindowBox> m_reported_box;
    guint m_settle_source { 0 };
    guint m_displays_source { 0 };
    // The state to ask of the window manager once the window is mapped.
    std::optional<WindowManagerState> m_state_after_map;
    PresentOnMap m_present_on_map;
    GdkWindowState m_state { GdkWindowState(0) };
    bool m_focused { false };
    bool m_restore_focus_on_map { false };
    // The place the window was built with, until its first map: where a
    // window manager that places windows itself is asked once to put it back.
    std::optional<GdkPoint> m_place_to_keep;

    struct ButtonPress {
        guint button;
        gint x_root;
        gint y_root;
        guint32 time;
    };
    std::optional<ButtonPress> m_last_button_press;
};

} // namespace platform::gtk
