#include "constants.h"
#include "setup.h"
#include "test_support.h"
#include "tray.h"

#include <gtest/gtest.h>

namespace vornik {
namespace {

namespace fs = std::filesystem;
using platform::testing::FakeCheckMenuItem;
using platform::testing::FakeMenu;
using platform::testing::FakeMenuItem;

const std::string home(HOME_HOST);

// The shell as setup leaves it, with the main window hidden and minimised.
struct Tray : test::FakeAppFixture {
    void SetUp() override
    {
        ASSERT_TRUE(setup_shell(app, true));
        app.fake_window("main")->set_minimized(true);
        app.recorder().clear_journal();
    }

    const platform::TrayIconSettings& tray() { return app.tray_icons().at(0); }
    FakeCheckMenuItem& item(std::string_view id) { return *app.check_item(id); }

    // The menu flips a check item's mark before it reports the choice.
    void choose(std::string id)
    {
        if (auto* check = app.check_item(id))
            check->toggle_by_user();
        tray().on_menu_event({ std::move(id) });
    }

    void click(platform::TrayIconEvent::Kind kind, platform::MouseButton button, platform::MouseButtonState state)
    {
        platform::TrayIconEvent event;
        event.kind = kind;
        event.button = button;
        event.button_state = state;
        event.tray_id = "vornik";
        tray().on_tray_icon_event(event);
    }
};

TEST_F(Tray, MenuAndIcon)
{
    auto& settings = tray();
    EXPECT_EQ(settings.id, "vornik");
    EXPECT_EQ(settings.tooltip, "فورنيك");
    EXPECT_FALSE(settings.show_menu_on_left_click);
    EXPECT_FALSE(settings.icon); // the fake's context has no window icon
    ASSERT_TRUE(settings.on_menu_event);
    ASSERT_TRUE(settings.on_tray_icon_event);

    auto* menu = dynamic_cast<FakeMenu*>(settings.menu.get());
    ASSERT_NE(menu, nullptr);
    struct Entry {
        std::string id;
        std::string label;
        bool check;
    };
    std::vector<Entry> entries;
    for (auto& item : menu->items()) {
        if (auto* plain = dynamic_cast<FakeMenuItem*>(item.get())) {
            EXPECT_TRUE(plain->enabled());
            EXPECT_FALSE(plain->accelerator());
            entries.push_back({ plain->is_separator() ? "-" : plain->id(), plain->label(), false });
        } else if (auto* check = dynamic_cast<FakeCheckMenuItem*>(item.get())) {
            EXPECT_TRUE(check->enabled());
            EXPECT_FALSE(check->accelerator());
            entries.push_back({ check->id(), check->label(), true });
        }
    }
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].id, "open");
    EXPECT_EQ(entries[0].label, "افتح فورنيك");
    EXPECT_EQ(entries[1].id, "tumo");
    EXPECT_EQ(entries[1].label, "تومو يطلعلي وقت التذكير");
    EXPECT_TRUE(entries[1].check);
    EXPECT_EQ(entries[2].id, "auto");
    EXPECT_EQ(entries[2].label, "يشتغل مع تشغيل الجهاز");
    EXPECT_TRUE(entries[2].check);
    EXPECT_EQ(entries[3].id, "-");
    EXPECT_EQ(entries[4].id, "quit");
    EXPECT_EQ(entries[4].label, "خروج من فورنيك");
}

TEST(TrayIcon, ShowsTheContextWindowIcon)
{
    static const uint8_t pixels[4 * 2 * 2] = { };
    // Built in place: moving a context made in this function makes GCC 12
    // warn, in optimised builds, that its empty optional members may be
    // uninitialized (-Wmaybe-uninitialized).
    platform::testing::FakeApplication app([] {
        platform::AppContext context;
        context.window_icon = platform::WindowIcon { pixels, 2, 2 };
        return context;
    }());
    ASSERT_TRUE(build_tray(app, false, false));
    ASSERT_TRUE(app.tray_icons().at(0).icon);
    EXPECT_EQ(app.tray_icons().at(0).icon->rgba_pixels.data(), pixels);
    EXPECT_EQ(app.tray_icons().at(0).icon->width, 2u);
    EXPECT_TRUE(app.check_item("tumo")->checked());
    EXPECT_FALSE(app.check_item("auto")->checked());
}

TEST_F(Tray, OpenShowsTheMainWindow)
{
    choose("open");
    auto* main = app.fake_window("main");
    EXPECT_TRUE(main->visible());
    EXPECT_TRUE(main->focused());
    EXPECT_FALSE(main->minimized());
}

TEST_F(Tray, CompanionSwitchFollowsTheCheckMark)
{
    auto* buddy = app.fake_window("buddy");
    choose("tumo");
    EXPECT_FALSE(item("tumo").checked());
    EXPECT_EQ(test::read_file(flag("tumo-off")), "1");
    choose("tumo");
    EXPECT_TRUE(item("tumo").checked());
    EXPECT_FALSE(fs::exists(flag("tumo-off")));
    EXPECT_EQ(buddy->navigations(), (std::vector<std::string> {
                                        "https://" + home + "/buddy-float?off=1",
                                        "https://" + home + "/buddy-float",
                                    }));
    EXPECT_TRUE(buddy->visible());
    EXPECT_TRUE(app.recorder().journal_starting_with("buddy.show").empty());
    EXPECT_TRUE(app.recorder().journal_starting_with("buddy.hide").empty());
}

TEST_F(Tray, UnreadableCompanionMarkCountsAsOn)
{
    fs::create_directories(config_dir);
    test::write_file(flag("tumo-off"), "1");
    app.fail("tumo.is_checked", "gone");
    tray().on_menu_event({ "tumo" });
    EXPECT_FALSE(fs::exists(flag("tumo-off")));
    EXPECT_EQ(app.fake_window("buddy")->navigations(), std::vector<std::string> { "https://" + home + "/buddy-float" });
}

TEST_F(Tray, CompanionNavigationFailureIsDropped)
{
    app.fail("buddy.navigate", "gone");
    choose("tumo");
    EXPECT_TRUE(fs::exists(flag("tumo-off")));
}

TEST_F(Tray, LaunchAtLoginFollowsTheCheckMark)
{
    ASSERT_TRUE(item("auto").checked());
    choose("auto");
    EXPECT_FALSE(app.fake_autostart().enabled());
    choose("auto");
    EXPECT_TRUE(app.fake_autostart().enabled());
    EXPECT_EQ(app.recorder().journal_starting_with("autostart."), (std::vector<std::string> {
                                                                       "autostart.disable",
                                                                       "autostart.enable",
                                                                   }));
}

TEST_F(Tray, UnreadableLaunchAtLoginMarkCountsAsOff)
{
    app.fail("auto.is_checked", "gone");
    tray().on_menu_event({ "auto" });
    EXPECT_EQ(app.recorder().journal_starting_with("autostart."), std::vector<std::string> { "autostart.disable" });
}

TEST_F(Tray, FailedEnableLeavesTheMarkChecked)
{
    app.fake_autostart().set_enabled(false);
    item("auto").toggle_by_user(); // now unchecked
    app.fail("autostart.enable", "no agents folder");
    choose("auto");
    EXPECT_TRUE(item("auto").checked());
    EXPECT_FALSE(app.fake_autostart().enabled());
}

TEST_F(Tray, QuitExitsWithStatusZero)
{
    choose("quit");
    EXPECT_EQ(app.exit_status(), 0);
}

TEST_F(Tray, OtherIdsDoNothing)
{
    for (std::string id : { "", "ope", "opens", "OPEN", "xxxx", "tum", "tumo ", "exit" }) {
        tray().on_menu_event({ id });
        EXPECT_TRUE(app.journal().empty()) << id;
    }
    EXPECT_EQ(app.exit_status(), std::nullopt);
}

TEST_F(Tray, OnlyAReleasedLeftClickShowsTheMainWindow)
{
    using Kind = platform::TrayIconEvent::Kind;
    using Button = platform::MouseButton;
    using State = platform::MouseButtonState;
    struct Case {
        Kind kind;
        Button button;
        State state;
        bool shows;
    };
    for (auto [kind, button, state, shows] : std::vector<Case> {
             { Kind::Click, Button::Left, State::Up, true },
             { Kind::Click, Button::Left, State::Down, false },
             { Kind::Click, Button::Right, State::Down, false },
             { Kind::Click, Button::Right, State::Up, false },
             { Kind::Click, Button::Middle, State::Up, false },
             { Kind::Enter, Button::Left, State::Up, false },
             { Kind::Move, Button::Left, State::Up, false },
             { Kind::Leave, Button::Left, State::Up, false },
         }) {
        (void)app.fake_window("main")->hide();
        app.recorder().clear_journal();
        click(kind, button, state);
        EXPECT_EQ(app.fake_window("main")->visible(), shows);
        EXPECT_EQ(app.journal().empty(), !shows);
    }
}

} // namespace
} // namespace vornik
