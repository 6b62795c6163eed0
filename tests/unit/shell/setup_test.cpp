/*
 * Drives setup_shell against the fake application and checks the order and settings of what it
 * builds. That is the main window, the transparent click-through companion placed by
 * companion_position, and a displays listener that places the companion again. It also covers
 * launch at login, registered on the first run only, and the tray menu. Failing to create either
 * window or any tray element ends setup with that error; failures of monitor lookup, the close
 * listener and launch at login are dropped. FakeAppFixture's configuration folder lets flag files
 * carry over between runs.
 */
#include "constants.h"
#include "page_script.h"
#include "setup.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace vornik {
namespace {

using SetupStep = test::FakeAppFixture;
namespace fs = std::filesystem;

const std::string home(HOME_HOST);

// Window content is either an address or a local page. Local pages print as "local:" plus their
// path, so both kinds compare as strings.
std::string href_of(const platform::WindowContent& content)
{
    if (auto* url = std::get_if<platform::Url>(&content))
        return std::string(url->href());
    return "local:" + std::get<platform::LocalPage>(content).path;
}

TEST_F(SetupStep, FirstRunInOrder)
{
    ASSERT_TRUE(setup_shell(app, false));
    // The tumo-off flag is read before the companion is created, since it selects the companion's
    // address. For launch at login, the autostart-init flag is read, enable is called and the flag
    // is written, and only then is the state read back for the check item.
    EXPECT_EQ(app.journal(), (std::vector<std::string> {
                                 "create_window main",
                                 "main.add_event_listener",
                                 "app_config_dir", // tumo-off
                                 "primary_monitor",
                                 "create_window buddy",
                                 "add_displays_listener",
                                 "app_config_dir", // autostart-init
                                 "autostart.enable",
                                 "app_config_dir", // writing autostart-init
                                 "autostart.is_enabled",
                                 "create_menu_item open",
                                 "create_check_menu_item tumo checked",
                                 "create_check_menu_item auto checked",
                                 "create_menu_item quit",
                                 "create_separator",
                                 "create_menu open,tumo,auto,-,quit",
                                 "create_tray_icon vornik",
                             }));
    EXPECT_EQ(test::read_file(flag("autostart-init")), "1");
    EXPECT_FALSE(fs::exists(flag("tumo-off")));
}

TEST_F(SetupStep, MainWindowSettings)
{
    ASSERT_TRUE(setup_shell(app, false));
    auto& main = app.fake_window("main")->settings();
    EXPECT_EQ(main.label, "main");
    EXPECT_EQ(href_of(main.content), "local:index.html");
    EXPECT_EQ(main.title, "فورنيك");
    EXPECT_EQ(main.inner_size.width, 1360);
    EXPECT_EQ(main.inner_size.height, 880);
    ASSERT_TRUE(main.min_inner_size);
    EXPECT_EQ(main.min_inner_size->width, 900);
    EXPECT_EQ(main.min_inner_size->height, 600);
    EXPECT_FALSE(main.position);
    EXPECT_TRUE(main.centered);
    EXPECT_TRUE(main.visible);
    EXPECT_TRUE(main.resizable);
    EXPECT_TRUE(main.decorations);
    EXPECT_TRUE(main.shadow);
    EXPECT_FALSE(main.transparent);
    EXPECT_FALSE(main.always_on_top);
    EXPECT_FALSE(main.visible_on_all_workspaces);
    EXPECT_TRUE(main.focused);
    EXPECT_FALSE(main.ignore_cursor_events);
    EXPECT_FALSE(main.drag_drop_handler);
    ASSERT_EQ(main.init_scripts.size(), 1u);
    EXPECT_EQ(main.init_scripts[0].source, page_script());
    EXPECT_TRUE(main.init_scripts[0].main_frame_only);
    ASSERT_TRUE(main.on_navigation);
    // The main window's handler is main_navigation_policy bound to the application: a refused
    // address is handed to the opener, as its record shows.
    EXPECT_TRUE(main.on_navigation(test::url("https://" + home + "/login")));
    EXPECT_FALSE(main.on_navigation(test::url("https://example.org/")));
    EXPECT_EQ(app.fake_opener().opened(), std::vector<std::string> { "https://example.org/" });
    // Only the close listener is registered on the main window, and none on the companion.
    EXPECT_EQ(app.fake_window("main")->listener_count(), 1u);
}

TEST_F(SetupStep, BuddyWindowSettings)
{
    ASSERT_TRUE(setup_shell(app, false));
    auto* buddy = app.fake_window("buddy");
    auto& settings = buddy->settings();
    EXPECT_EQ(settings.label, "buddy");
    EXPECT_EQ(href_of(settings.content), "https://" + home + "/buddy-float");
    EXPECT_EQ(settings.title, "Tumo");
    EXPECT_EQ(settings.inner_size.width, 280);
    EXPECT_EQ(settings.inner_size.height, 460);
    EXPECT_FALSE(settings.min_inner_size);
    ASSERT_TRUE(settings.position);
    EXPECT_FALSE(settings.centered);
    EXPECT_TRUE(settings.visible);
    EXPECT_FALSE(settings.resizable);
    EXPECT_FALSE(settings.decorations);
    EXPECT_FALSE(settings.shadow);
    EXPECT_TRUE(settings.transparent);
    EXPECT_TRUE(settings.always_on_top);
    EXPECT_TRUE(settings.visible_on_all_workspaces);
    EXPECT_FALSE(settings.focused);
    // Click-through from the start: part of the build, not a later call.
    EXPECT_TRUE(settings.ignore_cursor_events);
    EXPECT_TRUE(settings.drag_drop_handler);
    EXPECT_TRUE(settings.init_scripts.empty());
    ASSERT_TRUE(settings.on_navigation);
    EXPECT_TRUE(settings.on_navigation(test::url("https://" + home + "/buddy-float?off=1")));
    EXPECT_FALSE(settings.on_navigation(test::url("https://" + home + "/projects")));
    // The companion's handler forwards the projects page to the main window instead of loading it.
    EXPECT_EQ(app.fake_window("main")->navigations(), std::vector<std::string> { "https://" + home + "/projects" });
    EXPECT_TRUE(buddy->ignores_cursor_events());
    EXPECT_EQ(buddy->listener_count(), 0u);
}

TEST_F(SetupStep, HiddenStartHidesOnlyTheMainWindow)
{
    ASSERT_TRUE(setup_shell(app, true));
    EXPECT_FALSE(app.fake_window("main")->settings().visible);
    EXPECT_FALSE(app.fake_window("main")->visible());
    // Only the main window follows the hidden start; the companion still appears.
    EXPECT_TRUE(app.fake_window("buddy")->settings().visible);
}

TEST_F(SetupStep, CompanionSwitchedOff)
{
    fs::create_directories(config_dir);
    test::write_file(flag("tumo-off"), "1");
    ASSERT_TRUE(setup_shell(app, false));
    EXPECT_EQ(href_of(app.fake_window("buddy")->settings().content), "https://" + home + "/buddy-float?off=1");
    // A tumo-off flag file switches the companion to its "off" page and leaves the tumo check item
    // unchecked.
    EXPECT_FALSE(app.check_item("tumo")->checked());
}

TEST_F(SetupStep, LaterRunsDoNotRegisterLaunchAtLoginAgain)
{
    ASSERT_TRUE(setup_shell(app, false));
    ASSERT_TRUE(app.fake_autostart().enabled());

    // The user switched launch at login off; the next start keeps it off.
    platform::testing::FakeApplication next_run;
    // next_run shares the folder, where autostart-init is now set, but has a fresh autostart fake
    // that reads as disabled.
    next_run.set_app_config_dir(config_dir);
    ASSERT_TRUE(setup_shell(next_run, false));
    EXPECT_TRUE(next_run.recorder().journal_starting_with("autostart.enable").empty());
    EXPECT_FALSE(next_run.check_item("auto")->checked());

    platform::testing::FakeApplication registered_run;
    registered_run.set_app_config_dir(config_dir);
    registered_run.fake_autostart().set_enabled(true);
    ASSERT_TRUE(setup_shell(registered_run, false));
    EXPECT_TRUE(registered_run.check_item("auto")->checked());
}

TEST_F(SetupStep, FailedFirstRegistrationIsNotRetried)
{
    app.fail("autostart.enable", "no agents folder");
    ASSERT_TRUE(setup_shell(app, false));
    // The flag is written even after a failed enable, so later runs do not try again and the item
    // reads off.
    EXPECT_EQ(test::read_file(flag("autostart-init")), "1");
    EXPECT_FALSE(app.check_item("auto")->checked());
}

TEST_F(SetupStep, UnreadableLaunchAtLoginCountsAsOff)
{
    app.fake_autostart().set_enabled(true);
    app.fail("autostart.is_enabled", "unknown");
    ASSERT_TRUE(setup_shell(app, false));
    EXPECT_FALSE(app.check_item("auto")->checked());
}

TEST_F(SetupStep, UnresolvableConfigurationFolderRegistersEveryTime)
{
    app.fail("app_config_dir", "no home folder");
    ASSERT_TRUE(setup_shell(app, false));
    // Without a folder no flag can be read, so every run enables launch at login once and tumo-off
    // counts as unset.
    EXPECT_EQ(app.recorder().journal_starting_with("autostart.enable").size(), 1u);
    EXPECT_EQ(href_of(app.fake_window("buddy")->settings().content), "https://" + home + "/buddy-float");
    EXPECT_TRUE(app.check_item("tumo")->checked());
}

TEST_F(SetupStep, DroppedFailuresDoNotEndSetup)
{
    app.fail("main.add_event_listener", "no");
    app.fail("primary_monitor", "no");
    EXPECT_TRUE(setup_shell(app, false));
    // Setup still reaches the tray despite these two failures.
    EXPECT_EQ(app.tray_icons().size(), 1u);
}

TEST_F(SetupStep, FailingMainWindowEndsSetupAtOnce)
{
    app.fail("create_window", "no display");
    auto result = setup_shell(app, false);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "no display");
    // The failing window call is the only call recorded, so nothing runs after it, and its message
    // becomes the error.
    EXPECT_EQ(app.journal(), std::vector<std::string> { "create_window main" });
}

TEST_F(SetupStep, FailingBuddyWindowEndsSetupWithMainCreated)
{
    app.fail("create_window buddy", "no transparent visual");
    auto result = setup_shell(app, false);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "no transparent visual");
    EXPECT_NE(app.fake_window("main"), nullptr);
    EXPECT_EQ(app.fake_window("buddy"), nullptr);
    EXPECT_TRUE(app.tray_icons().empty());
    // Setup stops right after the companion fails: no autostart calls and no tray, while the main
    // window already created stays.
    EXPECT_TRUE(app.recorder().journal_starting_with("autostart").empty());
}

TEST_F(SetupStep, FailingTrayConstructionEndsSetup)
{
    // Each key gets its own fake, so only that one tray step fails, while sharing the folder. The
    // companion exists every time, showing that tray steps come after both windows.
    for (std::string key : { "create_menu_item", "create_check_menu_item", "create_separator", "create_menu", "create_tray_icon" }) {
        platform::testing::FakeApplication failing;
        failing.set_app_config_dir(config_dir);
        failing.fail(key, key + " failed");
        auto result = setup_shell(failing, false);
        ASSERT_FALSE(result) << key;
        EXPECT_EQ(result.error().message, key + " failed");
        EXPECT_NE(failing.fake_window("buddy"), nullptr);
    }
}

TEST_F(SetupStep, CloseRequestOfTheMainWindowHidesIt)
{
    ASSERT_TRUE(setup_shell(app, false));
    auto* main = app.fake_window("main");
    platform::WindowEvent close(platform::WindowEvent::Kind::CloseRequested);
    main->dispatch(close);
    // A close request is vetoed and turned into hiding, and the companion stays visible. Other
    // events, such as a move, are not vetoed.
    EXPECT_TRUE(close.close_prevented());
    EXPECT_FALSE(main->visible());
    EXPECT_TRUE(app.fake_window("buddy")->visible());

    platform::WindowEvent moved = platform::WindowEvent::moved({ 5, 5 });
    main->dispatch(moved);
    EXPECT_FALSE(moved.close_prevented());
}

TEST(CompanionPosition, NearTheBottomRightCornerOfThePrimaryDisplay)
{
    struct Case {
        std::optional<platform::Monitor> monitor;
        std::optional<std::string> failure;
        double x, y;
    };
    // The work area is set off-centre and halved, so any use of it would shift the expected
    // points.
    auto display = [](uint32_t width, uint32_t height, double scale, int32_t origin_x = 0, int32_t origin_y = 0) {
        platform::Monitor monitor;
        monitor.size = { width, height };
        monitor.scale_factor = scale;
        monitor.position = { origin_x, origin_y };
        // The work area plays no part: the companion may overlap a panel.
        monitor.work_area_position = { origin_x + 100, origin_y + 75 };
        monitor.work_area_size = { width / 2, height / 2 };
        return monitor;
    };
    // The position is the logical display size less 304 by 524, plus the physical origin divided
    // by the scale. Worked example: 2880 by 1800 at scale 2 is 1440 by 900 logical, giving 1136,
    // 376; an origin of 2560, 360 adds 1280, 180. No display, a failed lookup or a scale of 0 fall
    // back to 40, 40.
    for (auto& [monitor, failure, x, y] : std::vector<Case> {
             { display(2880, 1800, 2), std::nullopt, 1136, 376 },
             { display(1920, 1080, 1), std::nullopt, 1616, 556 },
             { display(2560, 1440, 1.5), std::nullopt, 2560 / 1.5 - 304, 1440 / 1.5 - 524 },
             // The primary display right of another one, lower down at scale
             // 2, and left of the screen's origin (origins in physical pixels).
             { display(1920, 1080, 1, 1920, 0), std::nullopt, 1920 + 1616, 556 },
             { display(2880, 1800, 2, 2560, 360), std::nullopt, 1280 + 1136, 180 + 376 },
             { display(1920, 1080, 1, -1920, 200), std::nullopt, -1920 + 1616, 200 + 556 },
             { std::nullopt, std::nullopt, 40, 40 },
             { display(1920, 1080, 1, 1920, 0), "display server gone", 40, 40 },
             { display(1920, 1080, 0), std::nullopt, 40, 40 },
         }) {
        platform::testing::FakeApplication app;
        app.set_primary_monitor(monitor);
        if (failure)
            app.fail("primary_monitor", *failure);
        auto position = companion_position(app);
        EXPECT_DOUBLE_EQ(position.x, x);
        EXPECT_DOUBLE_EQ(position.y, y);
    }
}

TEST_F(SetupStep, CompanionGoesWhereThePositionSays)
{
    platform::Monitor monitor;
    monitor.size = { 2880, 1800 };
    monitor.scale_factor = 2;
    app.set_primary_monitor(monitor);
    ASSERT_TRUE(setup_shell(app, false));
    auto position = *app.fake_window("buddy")->settings().position;
    // The window's position is companion_position's logical result unchanged, 1136, 376 for this
    // display.
    EXPECT_EQ(position.x, 1136);
    EXPECT_EQ(position.y, 376);
}

TEST_F(SetupStep, CompanionFollowsThePrimaryDisplayWhenTheDisplaysChange)
{
    auto display = [](uint32_t width, uint32_t height, double scale, int32_t origin_x) {
        platform::Monitor monitor;
        monitor.size = { width, height };
        monitor.scale_factor = scale;
        monitor.position = { origin_x, 0 };
        return monitor;
    };
    app.set_primary_monitor(display(1920, 1080, 1, 1920));
    ASSERT_TRUE(setup_shell(app, false));
    auto* buddy = app.fake_window("buddy");
    // Setup registers exactly one displays listener, which change_displays fires below.
    ASSERT_EQ(app.displays_listener_count(), 1u);

    struct Case {
        const char* change;
        std::optional<platform::Monitor> primary;
        std::optional<std::string> failure;
        double scale;
        std::string placed;
    };
    // After each change the companion is placed once, at the logical position times the
    // companion's own scale factor. For example, 1136, 376 at scale 2 becomes 2272, 752. The
    // resized 2560 by 1440 display at origin 1920 gives 1920 + 2256, 916. The main window is never
    // touched.
    for (auto& [change, primary, failure, scale, placed] : std::vector<Case> {
             { "the primary display switched off, the left one primary", display(1920, 1080, 1, 0), std::nullopt, 1, "buddy.set_position 1616,556" },
             { "the primary display moved to the right", display(1920, 1080, 1, 1920), std::nullopt, 1, "buddy.set_position 3536,556" },
             { "the primary display resized", display(2560, 1440, 1, 1920), std::nullopt, 1, "buddy.set_position 4176,916" },
             // Logical units of the display, back to physical pixels.
             { "a primary display at scale 2", display(2880, 1800, 2, 0), std::nullopt, 2, "buddy.set_position 2272,752" },
             { "no display left", std::nullopt, std::nullopt, 1, "buddy.set_position 40,40" },
             { "the display server gone", display(1920, 1080, 1, 0), "display server gone", 1, "buddy.set_position 40,40" },
         }) {
        SCOPED_TRACE(change);
        app.set_primary_monitor(primary);
        // The previous case's failure is cleared first, so each case fails only where it says.
        app.recorder().clear_failure("primary_monitor");
        if (failure)
            app.fail("primary_monitor", *failure);
        buddy->set_scale_factor(scale);
        // Clearing the journal leaves only the calls made by this display change.
        app.recorder().clear_journal();
        app.change_displays();
        EXPECT_EQ(app.recorder().journal_starting_with("buddy.set_position"), std::vector<std::string> { placed });
        EXPECT_TRUE(app.recorder().journal_starting_with("main.").empty());
    }
}

TEST(CompanionPlacedAgain, NothingWithoutACompanion)
{
    platform::testing::FakeApplication app;
    place_companion_again(app);
    // Looking up the companion by its label is the only call; without a companion nothing is
    // placed.
    EXPECT_EQ(app.journal(), std::vector<std::string> { "window buddy" });
}

} // namespace
} // namespace vornik
