/*
 * Builds a GtkMenuBar from the default menu model and routes each item's activation through
 * on_activate. One MenuBarState per bar is owned by the bar's object data and freed with it. Every
 * activatable item gets its own ItemData, which points at that state and is freed with the item's
 * signal closure. The window gets a marker key so that Hide can pick out, among all toplevels, the
 * windows that carry such a bar.
 */
#include "menu_bar.h"

#include "platform/facilities/menu_model.h"

#include <webkit2/webkit2.h>

namespace platform::gtk {

namespace {

// Marks the windows that carry a default menu bar: Hide hides those.
constexpr const char* menu_bar_window_key = "platform-default-menu-bar";

// Shared by all items of one bar; holds the window pointer without taking a reference on it.
struct MenuBarState {
    GtkWindow* window;
    std::string application_name;
    std::string version;
    MenuBarActions actions;
};

struct ItemData {
    MenuBarState* state;
    MenuItemKind kind;
};

void run_editing_command(GtkWindow* window, const char* command)
{
    // Editing commands go only to a focused web view; with no focus, or any other widget focused,
    // the item does nothing.
    GtkWidget* focus = gtk_window_get_focus(window);
    if (focus && WEBKIT_IS_WEB_VIEW(focus))
        webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(focus), command);
}

void show_about(MenuBarState& state)
{
    GtkWidget* dialog = gtk_about_dialog_new();
    GtkAboutDialog* about = GTK_ABOUT_DIALOG(dialog);
    gtk_about_dialog_set_program_name(about, state.application_name.c_str());
    gtk_about_dialog_set_version(about, state.version.c_str());
    gtk_window_set_transient_for(GTK_WINDOW(dialog), state.window);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    // Any response, the dialog's own close included, destroys it, so each About opens a fresh
    // dialog.
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

void hide_application_windows()
{
    // The list holds no references to its windows, so g_list_free alone releases it.
    GList* windows = gtk_window_list_toplevels();
    for (GList* node = windows; node; node = node->next) {
        GtkWidget* window = GTK_WIDGET(node->data);
        if (g_object_get_data(G_OBJECT(window), menu_bar_window_key) && gtk_widget_get_visible(window))
            gtk_widget_hide(window);
    }
    g_list_free(windows);
}

bool has_state(GtkWindow* window, GdkWindowState flag)
{
    // Before the window is realised there is no GdkWindow, so every state reads as unset and
    // Toggle Full Screen goes to full screen.
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    return gdk_window && (gdk_window_get_state(gdk_window) & flag);
}

void on_activate(GtkMenuItem*, gpointer data)
{
    auto* item = static_cast<ItemData*>(data);
    MenuBarState& state = *item->state;
    // The window the bar was made for, not whichever window has the focus at activation time.
    GtkWindow* window = state.window;
    switch (item->kind) {
    case MenuItemKind::About:
        show_about(state);
        break;
    case MenuItemKind::Hide:
        hide_application_windows();
        break;
    case MenuItemKind::Quit:
        // An empty quit action leaves Quit doing nothing.
        if (state.actions.quit)
            state.actions.quit();
        break;
    case MenuItemKind::CloseWindow:
        // The same path as the window manager's close button, so the
        // application's close handler decides.
        gtk_window_close(window);
        break;
    case MenuItemKind::Undo:
        run_editing_command(window, WEBKIT_EDITING_COMMAND_UNDO);
        break;
    case MenuItemKind::Redo:
        run_editing_command(window, WEBKIT_EDITING_COMMAND_REDO);
        break;
    case MenuItemKind::Cut:
        run_editing_command(window, WEBKIT_EDITING_COMMAND_CUT);
        break;
    case MenuItemKind::Copy:
        run_editing_command(window, WEBKIT_EDITING_COMMAND_COPY);
        break;
    case MenuItemKind::Paste:
        run_editing_command(window, WEBKIT_EDITING_COMMAND_PASTE);
        break;
    case MenuItemKind::SelectAll:
        run_editing_command(window, WEBKIT_EDITING_COMMAND_SELECT_ALL);
        break;
    case MenuItemKind::ToggleFullScreen:
        if (has_state(window, GDK_WINDOW_STATE_FULLSCREEN))
            gtk_window_unfullscreen(window);
        else
            gtk_window_fullscreen(window);
        break;
    case MenuItemKind::Minimize:
        gtk_window_iconify(window);
        break;
    case MenuItemKind::Zoom:
        if (gtk_window_is_maximized(window))
            gtk_window_unmaximize(window);
        else
            gtk_window_maximize(window);
        break;
    // make_item connects no handler for these, so they only complete the switch.
    case MenuItemKind::Services:
    case MenuItemKind::HideOthers:
    case MenuItemKind::Separator:
        break;
    }
}

GtkWidget* make_item(MenuBarState* state, const MenuModelItem& model)
{
    if (model.kind == MenuItemKind::Separator)
        return gtk_separator_menu_item_new();
    GtkWidget* item = gtk_menu_item_new_with_mnemonic(gtk_mnemonic_label(model.text).c_str());
    // No system services menu, and no other applications' windows to hide.
    if (model.kind == MenuItemKind::Services || model.kind == MenuItemKind::HideOthers) {
        gtk_widget_set_sensitive(item, FALSE);
        return item;
    }
    // The ItemData is deleted by the closure's destroy notify, when the handler is disconnected or
    // the item is finalised.
    g_signal_connect_data(item, "activate", G_CALLBACK(on_activate), new ItemData { state, model.kind },
        [](gpointer data, GClosure*) { delete static_cast<ItemData*>(data); }, GConnectFlags(0));
    return item;
}

} // namespace

GtkWidget* make_menu_bar(GtkWindow* window, const std::string& application_name, const std::string& version, MenuBarActions actions)
{
    GtkWidget* bar = gtk_menu_bar_new();
    auto* state = new MenuBarState { window, application_name, version, std::move(actions) };
    g_object_set_data_full(G_OBJECT(bar), "platform-menu-bar-state", state, [](gpointer data) { delete static_cast<MenuBarState*>(data); });
    // Any non-null value marks the window; hide_application_windows only tests whether the key is
    // present.
    g_object_set_data(G_OBJECT(window), menu_bar_window_key, GINT_TO_POINTER(1));

    // One title item with its submenu per menu of the model, in the model's order.
    for (const auto& menu_model : default_menu_model(application_name)) {
        GtkWidget* title = gtk_menu_item_new_with_mnemonic(gtk_mnemonic_label(menu_model.title).c_str());
        GtkWidget* menu = gtk_menu_new();
        for (const auto& item_model : menu_model.items)
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), make_item(state, item_model));
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), menu);
        gtk_menu_shell_append(GTK_MENU_SHELL(bar), title);
    }
    gtk_widget_show_all(bar);
    return bar;
}

} // namespace platform::gtk
