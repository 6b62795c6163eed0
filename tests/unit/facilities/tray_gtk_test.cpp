// The GTK tray menus and the default menu bar, on a real X display (skipped
// without one). The mouse test also needs an XEmbed tray host (trayer) and
// xdotool.
#include "menu_bar.h"
#include "tray.h"

#include "main_thread.h"

#include <chrono>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <webkit2/webkit2.h>

using namespace platform;

namespace {

bool display_ready()
{
    // GTK is initialised once per process and the result reused; only after a successful init is
    // gtk::adopt_main_thread called, on this thread.
    static bool ready = [] {
        if (!gtk_init_check(nullptr, nullptr))
            return false;
        gtk::adopt_main_thread();
        return true;
    }();
    return ready;
}

// The do-while makes the macro one statement; GTEST_SKIP returns from the test body, so it must be
// used there directly.
#define REQUIRE_DISPLAY()                           \
    do {                                            \
        if (!display_ready())                       \
            GTEST_SKIP() << "no X display to open"; \
    } while (0)

// Runs the main loop until `done` holds or the time is up.
template<typename Predicate>
bool spin_until(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    // Drains every pending GTK event, then sleeps 5 ms between checks. The predicate is tested
    // before the clock, so one that already holds returns true at once.
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void spin_for(std::chrono::milliseconds time)
{
    // The predicate never holds, so the loop runs events for the whole time and then returns
    // false.
    spin_until([] { return false; }, time);
}

TEST(TrayMenu, CheckItemEventComesAfterTheMarkFlips)
{
    REQUIRE_DISPLAY();
    // The label holds "&" and "_" to check that both are shown literally.
    auto open = gtk::make_menu_item("open", "افتح & _فورنيك", true, std::nullopt);
    auto tumo = gtk::make_check_menu_item("tumo", "تومو", true, true, std::nullopt);
    auto separator = gtk::make_separator();
    ASSERT_TRUE(open && tumo && separator);
    auto menu = gtk::make_menu({ open.value(), tumo.value(), separator.value() });
    ASSERT_TRUE(menu);

    // Labels are shown as given: no mnemonic parsing.
    EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(gtk::widget_of(*open.value()))), "افتح & _فورنيك");
    EXPECT_FALSE(gtk_menu_item_get_use_underline(GTK_MENU_ITEM(gtk::widget_of(*open.value()))));

    std::vector<std::pair<std::string, bool>> events;
    auto tumo_item = tumo.value();
    TrayIconSettings settings;
    settings.id = "test";
    settings.menu = menu.value();
    // Records the check state seen inside the callback; the expected false, then true, shows that
    // each activation flips the mark before the event fires.
    settings.on_menu_event = [&](const MenuEvent& event) { events.emplace_back(event.id, tumo_item->is_checked().value()); };
    ASSERT_TRUE(gtk::make_tray_icon(std::move(settings)));

    gtk_menu_item_activate(GTK_MENU_ITEM(gtk::widget_of(*tumo_item)));
    gtk_menu_item_activate(GTK_MENU_ITEM(gtk::widget_of(*open.value())));
    gtk_menu_item_activate(GTK_MENU_ITEM(gtk::widget_of(*tumo_item)));
    EXPECT_EQ(events, (std::vector<std::pair<std::string, bool>> { { "tumo", false }, { "open", false }, { "tumo", true } }));

    // Setting the mark from the program is no choice of the user's.
    events.clear();
    // A change made by the program must fire no menu event.
    ASSERT_TRUE(tumo_item->set_checked(false));
    EXPECT_FALSE(tumo_item->is_checked().value());
    EXPECT_TRUE(events.empty());

    // From another thread the call is carried over to this one.
    std::optional<Result<bool>> from_worker;
    // The worker's call is carried over to this thread, so the main loop must be spun here until
    // it has an answer; joining first would wait forever.
    std::thread worker([&] { from_worker = tumo_item->is_checked(); });
    ASSERT_TRUE(spin_until([&] { return from_worker.has_value(); }));
    worker.join();
    EXPECT_FALSE(from_worker->value());
}

TEST(TrayMenu, RefusesWhatItCannotBuild)
{
    REQUIRE_DISPLAY();
    auto item = gtk::make_menu_item("a", "A", true, std::nullopt).value();
    // The same item twice in one menu is refused.
    EXPECT_FALSE(gtk::make_menu({ item, item }));
    auto first = gtk::make_menu({ item });
    ASSERT_TRUE(first);
    EXPECT_FALSE(gtk::make_menu({ item })) << "an item belongs to one menu at a time";
    // Assigning an error drops the menu that first held, which frees its item.
    first = make_error("dropped");
    EXPECT_TRUE(gtk::make_menu({ item })) << "free again once its menu is gone";
    EXPECT_FALSE(gtk::make_menu_item("b", "B", true, "not an accelerator"));
    EXPECT_TRUE(gtk::make_menu_item("c", "C", true, "<Control>q"));

    static const uint8_t pixels[4 * 4] = {};
    TrayIconSettings wrong_size;
    // 16 bytes is four per pixel for 2 by 2, so a 4 by 4 icon, needing 64, is refused.
    wrong_size.icon = WindowIcon { std::span<const uint8_t>(pixels, sizeof pixels), 4, 4 };
    EXPECT_FALSE(gtk::make_tray_icon(std::move(wrong_size)));

    TrayIconSettings right_size;
    right_size.icon = WindowIcon { std::span<const uint8_t>(pixels, sizeof pixels), 2, 2 };
    EXPECT_TRUE(gtk::make_tray_icon(std::move(right_size)));
}

// The tray icon's own window, once a tray host has embedded it.
GtkWidget* embedded_tray_window()
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* node = windows; node; node = node->next) {
        // Matches by type name and keeps the last mapped plug; nullptr until a host has embedded
        // one.
        if (G_TYPE_CHECK_INSTANCE_TYPE(node->data, g_type_from_name("GtkPlug")) && gtk_widget_get_mapped(GTK_WIDGET(node->data)))
            found = GTK_WIDGET(node->data);
    }
    g_list_free(windows);
    return found;
}

// Joins the parts with spaces and hands the line to the shell without quoting, so parts must hold
// no spaces or shell characters. Only exit status 0 counts as success.
bool run(const std::vector<std::string>& command)
{
    std::string line;
    for (const auto& part : command)
        line += part + " ";
    return std::system(line.c_str()) == 0;
}

TEST(TrayMouse, ButtonsSendClicksAndOpenTheMenu)
{
    REQUIRE_DISPLAY();
    if (!run({ "command -v trayer >/dev/null && command -v xdotool >/dev/null" }))
        GTEST_SKIP() << "needs trayer and xdotool";

    const char* argv[] = { "trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request", "--heighttype", "pixel", "--height", "32", nullptr };
    GPid host = 0;
    // G_SPAWN_DO_NOT_REAP_CHILD leaves the host's exit for StopHost's waitpid to collect.
    ASSERT_TRUE(g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr, &host, nullptr));
    // Terminates and reaps the host on every way out of the test, including a failed ASSERT.
    struct StopHost {
        GPid pid;
        ~StopHost()
        {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    } stop_host { host };
    spin_for(std::chrono::milliseconds(500)); // let the host claim the tray

    auto item = gtk::make_menu_item("open", "Open", true, std::nullopt).value();
    auto menu = gtk::make_menu({ item }).value();
    GtkWidget* menu_widget = gtk::widget_of(*menu);
    std::vector<std::string> clicks;
    TrayIconSettings settings;
    settings.id = "mouse";
    settings.menu = menu;
    // With this off, a plain left click only reports events, as the first case below expects.
    settings.show_menu_on_left_click = false;
    settings.on_tray_icon_event = [&](const TrayIconEvent& event) {
        const char* button = event.button == MouseButton::Left ? "left" : event.button == MouseButton::Right ? "right" : "middle";
        clicks.push_back(std::string(button) + (event.button_state == MouseButtonState::Down ? " down" : " up"));
        EXPECT_EQ(event.tray_id, "mouse");
    };
    static const uint8_t red[4 * 16 * 16] = {};
    settings.icon = WindowIcon { std::span<const uint8_t>(red, sizeof red), 16, 16 };
    ASSERT_TRUE(gtk::make_tray_icon(std::move(settings)));
    ASSERT_TRUE(spin_until([] { return embedded_tray_window() != nullptr; })) << "the tray host did not embed the icon";
    spin_for(std::chrono::milliseconds(200));

    GtkWidget* plug = embedded_tray_window();
    int x = 0, y = 0;
    // Places the pointer at the centre of the plug in screen coordinates, so every button below
    // lands on the icon.
    gdk_window_get_origin(gtk_widget_get_window(plug), &x, &y);
    x += gtk_widget_get_allocated_width(plug) / 2;
    y += gtk_widget_get_allocated_height(plug) / 2;
    ASSERT_TRUE(run({ "xdotool", "mousemove", std::to_string(x), std::to_string(y) }));

    struct Case {
        const char* name;
        std::string modifier;
        int button;
        std::vector<std::string> clicks;
        bool menu_opens;
    };
    // Plain left and middle clicks report both press and release. A right click, or a left click
    // with Control, opens the menu, and only its press is reported.
    for (const auto& c : std::vector<Case> {
             { "plain left click", "", 1, { "left down", "left up" }, false },
             { "middle click", "", 2, { "middle down", "middle up" }, false },
             { "right click", "", 3, { "right down" }, true },
             { "control and left click", "ctrl", 1, { "left down" }, true },
         }) {
        clicks.clear();
        if (!c.modifier.empty())
            run({ "xdotool", "keydown", c.modifier });
        run({ "xdotool", "mousedown", std::to_string(c.button) });
        spin_for(std::chrono::milliseconds(300));
        // Read while the button is still held, when an opened menu is showing.
        bool opened = gtk_widget_get_visible(menu_widget);
        run({ "xdotool", "mouseup", std::to_string(c.button) });
        if (!c.modifier.empty())
            run({ "xdotool", "keyup", c.modifier });
        spin_for(std::chrono::milliseconds(300));
        EXPECT_EQ(opened, c.menu_opens) << c.name;
        EXPECT_EQ(clicks, c.clicks) << c.name;
        // Closes the menu so each case starts with it hidden.
        gtk_menu_popdown(GTK_MENU(menu_widget));
        spin_for(std::chrono::milliseconds(100));
    }
}

struct MenuBarFixture : public ::testing::Test {
    void SetUp() override
    {
        if (!display_ready())
            GTEST_SKIP() << "no X display to open";
        // The quit action counts quits; the delete-event handler counts close requests and returns
        // TRUE, so the window survives and both close items can be counted.
        window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        bar = gtk::make_menu_bar(window, "R&D", "2.2.0", { [this] { ++quits; } });
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
        gtk_container_add(GTK_CONTAINER(window), box);
        g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer count) -> gboolean {
            ++*static_cast<int*>(count);
            return TRUE;
        }),
            &close_requests);
        gtk_widget_show_all(GTK_WIDGET(window));
    }
    void TearDown() override
    {
        // window stays null when SetUp skipped, so nothing is destroyed then.
        if (window)
            gtk_widget_destroy(GTK_WIDGET(window));
    }

    // Every menu as "Title: item | item", with the mnemonic labels; a
    // disabled item in brackets.
    std::vector<std::string> layout()
    {
        std::vector<std::string> lines;
        GList* titles = gtk_container_get_children(GTK_CONTAINER(bar));
        for (GList* t = titles; t; t = t->next) {
            std::string line = gtk_menu_item_get_label(GTK_MENU_ITEM(t->data)) + std::string(":");
            GList* items = gtk_container_get_children(GTK_CONTAINER(gtk_menu_item_get_submenu(GTK_MENU_ITEM(t->data))));
            for (GList* i = items; i; i = i->next) {
                std::string label = GTK_IS_SEPARATOR_MENU_ITEM(i->data) ? "-" : gtk_menu_item_get_label(GTK_MENU_ITEM(i->data));
                // The first item follows a single space, every later one " | ".
                line += (i == items ? " " : " | ") + (gtk_widget_get_sensitive(GTK_WIDGET(i->data)) ? label : "[" + label + "]");
            }
            g_list_free(items);
            lines.push_back(line);
        }
        g_list_free(titles);
        return lines;
    }

    // Finds an item by its exact label, underscores included, under the given title; a later match
    // replaces an earlier one, and nullptr means none.
    GtkMenuItem* item(const std::string& title, const std::string& label)
    {
        GtkMenuItem* found = nullptr;
        GList* titles = gtk_container_get_children(GTK_CONTAINER(bar));
        for (GList* t = titles; t; t = t->next) {
            if (gtk_menu_item_get_label(GTK_MENU_ITEM(t->data)) != title)
                continue;
            GList* items = gtk_container_get_children(GTK_CONTAINER(gtk_menu_item_get_submenu(GTK_MENU_ITEM(t->data))));
            for (GList* i = items; i; i = i->next) {
                if (!GTK_IS_SEPARATOR_MENU_ITEM(i->data) && gtk_menu_item_get_label(GTK_MENU_ITEM(i->data)) == label)
                    found = GTK_MENU_ITEM(i->data);
            }
            g_list_free(items);
        }
        g_list_free(titles);
        return found;
    }

    GtkWindow* window { nullptr };
    GtkWidget* bar { nullptr };
    int quits { 0 };
    int close_requests { 0 };
};

TEST_F(MenuBarFixture, HoldsTheDefaultMenus)
{
    // "Help:" with nothing after it means the Help menu exists but is empty.
    EXPECT_EQ(layout(), (std::vector<std::string> {
                            "R&D: About R&D | - | [Services] | - | Hide R&D | [Hide Others] | - | Quit R&D",
                            "File: C_lose Window",
                            "Edit: Undo | Redo | - | Cu_t | _Copy | _Paste | Select _All",
                            "View: Toggle Full Screen",
                            "Window: _Minimize | Zoom | - | C_lose Window",
                            "Help:",
                        }));
}

TEST_F(MenuBarFixture, ItemsReachTheirActions)
{
    gtk_menu_item_activate(item("R&D", "Quit R&D"));
    EXPECT_EQ(quits, 1);

    gtk_menu_item_activate(item("File", "C_lose Window"));
    gtk_menu_item_activate(item("Window", "C_lose Window"));
    // Runs the loop briefly before counting the close requests.
    spin_for(std::chrono::milliseconds(50));
    EXPECT_EQ(close_requests, 2) << "closing goes through the window's close request";

    gtk_menu_item_activate(item("R&D", "About R&D"));
    GtkAboutDialog* about = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* node = windows; node; node = node->next) {
        if (GTK_IS_ABOUT_DIALOG(node->data))
            about = GTK_ABOUT_DIALOG(node->data);
    }
    g_list_free(windows);
    ASSERT_TRUE(about);
    EXPECT_STREQ(gtk_about_dialog_get_program_name(about), "R&D");
    EXPECT_STREQ(gtk_about_dialog_get_version(about), "2.2.0");
    // The dialog carries only the program name and version: no comments and no website.
    EXPECT_EQ(gtk_about_dialog_get_comments(about), nullptr);
    EXPECT_EQ(gtk_about_dialog_get_website(about), nullptr);
    gtk_widget_destroy(GTK_WIDGET(about));

    gtk_menu_item_activate(item("R&D", "Hide R&D"));
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(window)));
}

TEST_F(MenuBarFixture, EditingItemsActOnTheFocusedPage)
{
    GtkWidget* box = gtk_bin_get_child(GTK_BIN(window));
    GtkWidget* view = webkit_web_view_new();
    gtk_widget_set_size_request(view, 300, 200);
    gtk_box_pack_start(GTK_BOX(box), view, TRUE, TRUE, 0);
    gtk_widget_show(view);
    bool loaded = false;
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
        if (event == WEBKIT_LOAD_FINISHED)
            *static_cast<bool*>(done) = true;
    }),
        &loaded);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<body>menu bar copy text</body>", nullptr);
    // Up to twenty seconds for WebKit to load the page before the edit items can act on it.
    ASSERT_TRUE(spin_until([&] { return loaded; }, std::chrono::seconds(20)));
    gtk_widget_grab_focus(view);

    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    // Seeding the clipboard with "before" makes a change show that the copy happened.
    gtk_clipboard_set_text(clipboard, "before", -1);
    gtk_menu_item_activate(item("Edit", "Select _All"));
    gtk_menu_item_activate(item("Edit", "_Copy"));
    std::string copied;
    ASSERT_TRUE(spin_until([&] {
        // gtk_clipboard_wait_for_text returns a new string or null; it is freed on every poll.
        gchar* text = gtk_clipboard_wait_for_text(clipboard);
        copied = text ? text : "";
        g_free(text);
        return copied != "before";
    },
        std::chrono::seconds(10)));
    EXPECT_EQ(copied, "menu bar copy text");
}

} // namespace
