#include "failed_load.h"

namespace platform::gtk {

namespace {

struct FailedLoad {
    // The empty page that stands for a failed one is on its way.
    bool empty_page_pending { false };
};

// A load that was cancelled or stopped by a navigation decision is no failed
// page: the engine shows no error page for it either.
bool is_failed_page(const GError* error)
{
    return !g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)
        && !g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)
        && !g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer data)
{
    auto& state = *static_cast<FailedLoad*>(data);
    if (!is_failed_page(error)) {
        // A new navigation took over from the empty page too.
        state.empty_page_pending = false;
        return TRUE;
    }
    // Where the engine would put its error page, an empty one at the same
    // address: the view's address and history read as after any failure, and
    // the page before it stops running.
    state.empty_page_pending = true;
    webkit_web_view_load_alternate_html(view, "", failing_uri, nullptr);
    // Without compositing in the engine, its drawings only ever add to what
    // the view showed, never clear it, so the page before would stay on the
    // screen. Nothing of the view is drawn until a page comes again.
    gtk_widget_set_opacity(GTK_WIDGET(view), 0);
    return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    auto& state = *static_cast<FailedLoad*>(data);
    if (event != WEBKIT_LOAD_COMMITTED)
        return;
    if (state.empty_page_pending)
        state.empty_page_pending = false;
    else
        gtk_widget_set_opacity(GTK_WIDGET(view), 1);
}

} // namespace

void show_nothing_on_failed_load(WebKitWebView* view)
{
    auto* state = new FailedLoad;
    g_object_set_data_full(G_OBJECT(view), "platform-failed-load", state, [](gpointer data) { delete static_cast<FailedLoad*>(data); });
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), state);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), state);
}

} // namespace platform::gtk
