/*
 * Builds GTK 3 menu items, menus and tray icons behind the platform's MenuItem, CheckMenuItem and
 * Menu interfaces. Every handle also derives from WidgetHolder, which owns one reference to its
 * widget. make_menu recognises this file's items by casting to that base and keeps their handles
 * alive with the menu. make_tray_icon creates a TrayIcon, which turns GtkStatusIcon button events
 * into Click events and menu openings and connects each non-separator entry's activate signal to
 * the menu callback. Created icons sit in a list that is never freed, so the pointer each signal
 * holds to its TrayIcon stays valid.
 */
#include "tray.h"

#include "main_thread.h"

#include <gtk/gtk.h>

namespace platform::gtk {

namespace {

// Set on a menu item's widget while the program itself changes its check
// mark: GTK reports that as an activation, which is no choice of the user's.
constexpr const char* silent_key = "platform-tray-silent";

// What every item made here holds: its widget, owned by one reference.
class WidgetHolder {
public:
    // g_object_ref_sink turns the new widget's floating reference into the one owned here, so a
    // menu that later adds the widget takes a reference of its own.
    explicit WidgetHolder(GtkWidget* widget)
        : m_widget(GTK_WIDGET(g_object_ref_sink(widget)))
    {
    }
    // The last handle may be dropped on any thread. The reference is released directly on the main
    // thread, and from any other thread through a callback posted there with the widget as its
    // data.
    virtual ~WidgetHolder()
    {
        GtkWidget* widget = m_widget;
        if (is_main_thread()) {
            g_object_unref(widget);
            return;
        }
        post_to_main_thread(
            [](gpointer data) -> gboolean {
                g_object_unref(data);
                return G_SOURCE_REMOVE;
            },
            widget);
    }
    WidgetHolder(const WidgetHolder&) = delete;
    WidgetHolder& operator=(const WidgetHolder&) = delete;

    GtkWidget* widget() const { return m_widget; }

private:
    GtkWidget* m_widget;
};

class GtkMenuItemHandle final : public MenuItem, public WidgetHolder {
public:
    GtkMenuItemHandle(std::string id, GtkWidget* widget)
        : WidgetHolder(widget)
        , m_id(std::move(id))
    {
    }
    const std::string& id() const override { return m_id; }

private:
    std::string m_id;
};

class GtkCheckMenuItemHandle final : public CheckMenuItem, public WidgetHolder {
public:
    GtkCheckMenuItemHandle(std::string id, GtkWidget* widget)
        : WidgetHolder(widget)
        , m_id(std::move(id))
    {
    }
    const std::string& id() const override { return m_id; }

    Result<bool> is_checked() override
    {
        return on_main_thread([this]() -> Result<bool> {
            return static_cast<bool>(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget())));
        });
    }

    // GTK emits activate when the program sets the mark, so silent_key is raised around the call
    // and on_item_activated reports nothing. The key is cleared afterwards, so later clicks by the
    // user are reported.
    Result<void> set_checked(bool checked) override
    {
        return on_main_thread([this, checked]() -> Result<void> {
            g_object_set_data(G_OBJECT(widget()), silent_key, GINT_TO_POINTER(1));
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget()), checked);
            g_object_set_data(G_OBJECT(widget()), silent_key, nullptr);
            return {};
        });
    }

private:
    std::string m_id;
};

// One menu position: the id that events report, the widget (owned by the item's handle, not by the
// entry), and whether activations are reported, which is false for separators.
struct MenuEntry {
    std::string id;
    GtkWidget* widget;
    bool activatable;
};

// Keeps the item handles as long as the menu lives, so each entry's raw widget pointer stays
// owned. TrayIcon walks entries() to connect handlers and to skip opening an empty menu.
class GtkMenuHandle final : public Menu, public WidgetHolder {
public:
    GtkMenuHandle(GtkWidget* menu, std::vector<std::shared_ptr<MenuItem>> items, std::vector<MenuEntry> entries)
        : WidgetHolder(menu)
        , m_items(std::move(items))
        , m_entries(std::move(entries))
    {
    }

    const std::vector<MenuEntry>& entries() const { return m_entries; }

private:
    std::vector<std::shared_ptr<MenuItem>> m_items; // keep the items as long as the menu
    std::vector<MenuEntry> m_entries;
};

// A cross-cast from the interface to WidgetHolder that yields null for any item not made in this
// file; make_menu and widget_of reject foreign items this way.
WidgetHolder* holder_of(MenuItem* item)
{
    return dynamic_cast<WidgetHolder*>(item);
}

const WidgetHolder* holder_of(const MenuItem* item)
{
    return dynamic_cast<const WidgetHolder*>(item);
}

// Only displays the accelerator text beside the label; no key binding is installed. Text that
// gtk_accelerator_parse cannot read leaves both key and modifiers zero, and that is an error.
Result<void> show_accelerator(GtkWidget* item, const std::optional<std::string>& accelerator)
{
    if (!accelerator)
        return {};
    guint key = 0;
    GdkModifierType modifiers {};
    gtk_accelerator_parse(accelerator->c_str(), &key, &modifiers);
    if (!key && !modifiers)
        return make_error("invalid accelerator: " + *accelerator);
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
    if (GTK_IS_ACCEL_LABEL(label))
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, modifiers);
    return {};
}

// Copies tightly packed RGBA rows into a new pixbuf that the caller owns. For a 16×16 icon a row
// is 64 bytes and exactly 1024 bytes are required; row y goes to y * stride, because the stride
// may exceed 64.
GdkPixbuf* pixbuf_from(const WindowIcon& icon)
{
    if (!icon.width || !icon.height || icon.width > 4096 || icon.height > 4096)
        return nullptr;
    size_t row = size_t(icon.width) * 4;
    if (icon.rgba_pixels.size() != row * icon.height)
        return nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, int(icon.width), int(icon.height));
    if (!pixbuf)
        return nullptr;
    // GdkPixbuf keeps straight (not premultiplied) alpha, as the icon does;
    // only its row stride may differ.
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (uint32_t y = 0; y < icon.height; ++y)
        std::copy_n(icon.rgba_pixels.data() + y * row, row, pixels + size_t(y) * size_t(stride));
    return pixbuf;
}

// Closure data for one item's activate handler. The destroy notify frees it when the handler goes
// away; the handler function is shared by every item of one tray icon and may be empty.
struct MenuHandlerData {
    std::string id;
    std::shared_ptr<std::function<void(const MenuEvent&)>> handler;
};

// Connected after the item's own handler, so a check item has already
// flipped its mark.
void on_item_activated(GtkMenuItem* item, gpointer data)
{
    if (g_object_get_data(G_OBJECT(item), silent_key))
        return;
    auto* handler_data = static_cast<MenuHandlerData*>(data);
    if (*handler_data->handler)
        (*handler_data->handler)(MenuEvent { handler_data->id });
}

// m_menu is null when no menu was given or when it came from elsewhere; create() tells these
// apart. m_icon is never released.
class TrayIcon {
public:
    explicit TrayIcon(TrayIconSettings settings)
        : m_settings(std::move(settings))
        , m_menu(std::dynamic_pointer_cast<GtkMenuHandle>(m_settings.menu))
    {
    }

    // Fails before any GTK object is made when the menu is foreign or the image is invalid, so a
    // failed create puts nothing into the tray.
    Result<void> create()
    {
        if (m_settings.menu && !m_menu)
            return make_error("the tray menu was not made by this platform");

        GdkPixbuf* image = nullptr;
        if (m_settings.icon) {
            image = pixbuf_from(*m_settings.icon);
            if (!image)
                return make_error("the tray image's pixels do not match its size");
        }

        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        // The id names the icon in its events only. The icon's window keeps
        // the program's own class, like every other window of the app:
        // gtk_status_icon_set_name() would re-create the window that
        // gtk_status_icon_new() has already docked, and GTK carries the old
        // window's pending configure request over to the new one, which then
        // thaws its updates once more than it froze them (a Gdk-CRITICAL).
        m_icon = gtk_status_icon_new();
        if (!m_settings.tooltip.empty())
            gtk_status_icon_set_tooltip_text(m_icon, m_settings.tooltip.c_str());
        if (image) {
            gtk_status_icon_set_from_pixbuf(m_icon, image);
            g_object_unref(image);
        }
        g_signal_connect(m_icon, "button-press-event", G_CALLBACK(on_button), this);
        g_signal_connect(m_icon, "button-release-event", G_CALLBACK(on_button), this);
        gtk_status_icon_set_visible(m_icon, TRUE);
        G_GNUC_END_IGNORE_DEPRECATIONS

        if (m_menu) {
            auto handler = std::make_shared<std::function<void(const MenuEvent&)>>(m_settings.on_menu_event);
            for (const auto& entry : m_menu->entries()) {
                if (!entry.activatable)
                    continue;
                // A menu used by several tray icons gets one handler per icon, and each of those
                // icons reports the item.
                g_signal_connect_data(entry.widget, "activate", G_CALLBACK(on_item_activated), new MenuHandlerData { entry.id, handler },
                    [](gpointer data, GClosure*) { delete static_cast<MenuHandlerData*>(data); }, G_CONNECT_AFTER);
            }
        }
        return {};
    }

private:
    static gboolean on_button(GtkStatusIcon* icon, GdkEventButton* event, gpointer data)
    {
        auto* tray = static_cast<TrayIcon*>(data);
        // Double and triple clicks come as extra events after the plain
        // presses; they add nothing.
        if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE)
            return TRUE;
        std::optional<MouseButton> button;
        switch (event->button) {
        case GDK_BUTTON_PRIMARY:
            button = MouseButton::Left;
            break;
        case GDK_BUTTON_MIDDLE:
            button = MouseButton::Middle;
            break;
        case GDK_BUTTON_SECONDARY:
            button = MouseButton::Right;
            break;
        default:
            return TRUE;
        }
        bool pressed = event->type == GDK_BUTTON_PRESS;
        tray->send_click(icon, event, *button, pressed);
        if (pressed) {
            bool control = event->state & GDK_CONTROL_MASK;
            // A right press always opens the menu; a middle press never does. A left press without
            // Control and with show_menu_on_left_click false sends only its Click event.
            bool opens = *button == MouseButton::Right || (*button == MouseButton::Left && (tray->m_settings.show_menu_on_left_click || control));
            if (opens)
                tray->open_menu(icon, event);
        }
        // Handled here: the status icon's own activate and popup-menu must
        // not follow.
        return TRUE;
    }

    // Positions arrive in logical units and are scaled by the event window's factor. With a factor
    // of 2, x_root 100.7 becomes 201 after the int32_t truncation. The icon's place and size stay
    // unset when its geometry is unknown.
    void send_click(GtkStatusIcon* icon, GdkEventButton* event, MouseButton button, bool pressed)
    {
        if (!m_settings.on_tray_icon_event)
            return;
        int scale = event->window ? gdk_window_get_scale_factor(event->window) : 1;
        TrayIconEvent tray_event;
        tray_event.kind = TrayIconEvent::Kind::Click;
        tray_event.button = button;
        tray_event.button_state = pressed ? MouseButtonState::Down : MouseButtonState::Up;
        tray_event.tray_id = m_settings.id;
        tray_event.pointer = { int32_t(event->x_root * scale), int32_t(event->y_root * scale) };
        GdkRectangle area {};
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        if (gtk_status_icon_get_geometry(icon, nullptr, &area, nullptr)) {
            tray_event.icon_position = { area.x * scale, area.y * scale };
            tray_event.icon_size = { uint32_t(std::max(0, area.width * scale)), uint32_t(std::max(0, area.height * scale)) };
        }
        G_GNUC_END_IGNORE_DEPRECATIONS
        m_settings.on_tray_icon_event(tray_event);
    }

    // Passing the press's button and time to the popup lets the menu take the matching release.
    void open_menu(GtkStatusIcon* icon, GdkEventButton* event)
    {
        if (!m_menu || m_menu->entries().empty())
            return;
        GtkMenu* menu = GTK_MENU(m_menu->widget());
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_menu_set_screen(menu, gtk_status_icon_get_screen(icon));
        gtk_menu_popup(menu, nullptr, nullptr, gtk_status_icon_position_menu, icon, event->button, event->time);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }

    TrayIconSettings m_settings;
    std::shared_ptr<GtkMenuHandle> m_menu;
    GtkStatusIcon* m_icon { nullptr };
};

} // namespace

// The handle exists before the accelerator check, so on an error its destructor releases the
// widget.
Result<std::shared_ptr<MenuItem>> make_menu_item(std::string id, std::string label, bool enabled, std::optional<std::string> accelerator)
{
    GtkWidget* widget = gtk_menu_item_new_with_label(label.c_str());
    auto item = std::make_shared<GtkMenuItemHandle>(std::move(id), widget);
    gtk_widget_set_sensitive(widget, enabled);
    if (auto shown = show_accelerator(widget, accelerator); !shown)
        return shown.error();
    gtk_widget_show(widget);
    return std::shared_ptr<MenuItem>(std::move(item));
}

// The mark is set before TrayIcon::create connects any handler, so the starting state sends no
// event.
Result<std::shared_ptr<CheckMenuItem>> make_check_menu_item(std::string id, std::string label, bool enabled, bool checked, std::optional<std::string> accelerator)
{
    GtkWidget* widget = gtk_check_menu_item_new_with_label(label.c_str());
    auto item = std::make_shared<GtkCheckMenuItemHandle>(std::move(id), widget);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), checked);
    gtk_widget_set_sensitive(widget, enabled);
    if (auto shown = show_accelerator(widget, accelerator); !shown)
        return shown.error();
    gtk_widget_show(widget);
    return std::shared_ptr<CheckMenuItem>(std::move(item));
}

Result<std::shared_ptr<MenuItem>> make_separator()
{
    GtkWidget* widget = gtk_separator_menu_item_new();
    gtk_widget_show(widget);
    return std::shared_ptr<MenuItem>(std::make_shared<GtkMenuItemHandle>(std::string(), widget));
}

// Every item is checked before the GtkMenu is built. Duplicates are found by widget, not by id:
// two separators both have the empty id and are still different items.
Result<std::shared_ptr<Menu>> make_menu(std::vector<std::shared_ptr<MenuItem>> items)
{
    std::vector<MenuEntry> entries;
    for (const auto& item : items) {
        WidgetHolder* holder = item ? holder_of(item.get()) : nullptr;
        if (!holder)
            return make_error("a menu item was not made by this platform");
        if (gtk_widget_get_parent(holder->widget()))
            return make_error("the menu item '" + item->id() + "' is already in a menu");
        for (const auto& entry : entries) {
            if (entry.widget == holder->widget())
                return make_error("the menu item '" + item->id() + "' is listed twice");
        }
        entries.push_back({ item->id(), holder->widget(), !GTK_IS_SEPARATOR_MENU_ITEM(holder->widget()) });
    }
    GtkWidget* menu = gtk_menu_new();
    for (const auto& entry : entries)
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry.widget);
    return std::shared_ptr<Menu>(std::make_shared<GtkMenuHandle>(menu, std::move(items), std::move(entries)));
}

GtkWidget* widget_of(const MenuItem& item)
{
    const WidgetHolder* holder = holder_of(&item);
    return holder ? holder->widget() : nullptr;
}

GtkWidget* widget_of(const Menu& menu)
{
    auto* holder = dynamic_cast<const WidgetHolder*>(&menu);
    return holder ? holder->widget() : nullptr;
}

// A create that fails is returned, and that icon is destroyed without entering the list.
Result<void> make_tray_icon(TrayIconSettings settings)
{
    // Tray icons live for the rest of the run.
    static auto* icons = new std::vector<std::unique_ptr<TrayIcon>>;
    auto icon = std::make_unique<TrayIcon>(std::move(settings));
    if (auto created = icon->create(); !created)
        return created;
    icons->push_back(std::move(icon));
    return {};
}

} // namespace platform::gtk
