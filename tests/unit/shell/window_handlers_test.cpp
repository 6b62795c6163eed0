#include "test_support.h"
#include "window_handlers.h"

#include <gtest/gtest.h>

namespace vornik {
namespace {

using platform::testing::FakeApplication;
using platform::testing::FakeWindow;

FakeWindow* hidden_minimized_main(FakeApplication& app)
{
    platform::WindowSettings settings;
    settings.label = "main";
    settings.visible = false;
    EXPECT_TRUE(app.create_window(std::move(settings)));
    auto* main = app.fake_window("main");
    main->set_minimized(true);
    app.recorder().clear_journal();
    return main;
}

TEST(ShowMainWindow, UnminimizesShowsAndFocusesInThatOrder)
{
    FakeApplication app;
    auto* main = hidden_minimized_main(app);
    show_main_window(app);
    EXPECT_EQ(app.journal(), (std::vector<std::string> { "window main", "main.unminimize", "main.show", "main.set_focus" }));
    EXPECT_TRUE(main->visible());
    EXPECT_TRUE(main->focused());
    EXPECT_FALSE(main->minimized());
}

TEST(ShowMainWindow, EachStepRunsWhenTheOneBeforeFails)
{
    FakeApplication app;
    auto* main = hidden_minimized_main(app);
    app.fail("main.unminimize", "no");
    app.fail("main.show", "no");
    show_main_window(app);
    EXPECT_EQ(app.journal(), (std::vector<std::string> { "window main", "main.unminimize", "main.show", "main.set_focus" }));
    EXPECT_TRUE(main->focused());
}

TEST(ShowMainWindow, WithoutMainWindowNothingHappens)
{
    FakeApplication app;
    platform::WindowSettings settings;
    settings.label = "buddy";
    settings.visible = false;
    ASSERT_TRUE(app.create_window(std::move(settings)));
    app.recorder().clear_journal();
    show_main_window(app);
    EXPECT_EQ(app.journal(), std::vector<std::string> { "window main" });
    EXPECT_FALSE(app.fake_window("buddy")->visible());
}

TEST(SecondInstance, ShowsTheMainWindowAndIgnoresItsArguments)
{
    FakeApplication app;
    auto* main = hidden_minimized_main(app);
    on_second_instance(app, { "/usr/bin/vornik", "https://example.org", "--hidden" }, "/tmp");
    EXPECT_TRUE(main->visible());
    EXPECT_TRUE(main->focused());
    EXPECT_TRUE(main->navigations().empty());
}

TEST(RunEvents, OnlyReopenShowsTheMainWindow)
{
    using Kind = platform::RunEvent::Kind;
    for (auto kind : { Kind::Ready, Kind::ExitRequested, Kind::Exit }) {
        FakeApplication app;
        auto* main = hidden_minimized_main(app);
        on_run_event(app, { kind, false });
        EXPECT_FALSE(main->visible());
        EXPECT_TRUE(app.journal().empty());
    }
    for (bool has_visible_windows : { false, true }) {
        FakeApplication app;
        auto* main = hidden_minimized_main(app);
        on_run_event(app, { Kind::Reopen, has_visible_windows });
        EXPECT_TRUE(main->visible());
        EXPECT_TRUE(main->focused());
    }
}

TEST(HideOnClose, PreventsTheCloseThenHides)
{
    FakeApplication app;
    platform::WindowSettings settings;
    settings.label = "main";
    ASSERT_TRUE(app.create_window(std::move(settings)));
    auto* main = app.fake_window("main");

    platform::WindowEvent close(platform::WindowEvent::Kind::CloseRequested);
    hide_on_close(*main, close);
    EXPECT_TRUE(close.close_prevented());
    EXPECT_FALSE(main->visible());
}

TEST(HideOnClose, HideFailureStillPreventsTheClose)
{
    FakeApplication app;
    platform::WindowSettings settings;
    settings.label = "main";
    ASSERT_TRUE(app.create_window(std::move(settings)));
    app.fail("main.hide", "no");

    platform::WindowEvent close(platform::WindowEvent::Kind::CloseRequested);
    hide_on_close(*app.fake_window("main"), close);
    EXPECT_TRUE(close.close_prevented());
}

TEST(HideOnClose, OtherEventsAreIgnored)
{
    using Kind = platform::WindowEvent::Kind;
    FakeApplication app;
    platform::WindowSettings settings;
    settings.label = "main";
    ASSERT_TRUE(app.create_window(std::move(settings)));
    app.recorder().clear_journal();
    for (auto kind : { Kind::Moved, Kind::Resized, Kind::Focused, Kind::Unfocused, Kind::Destroyed, Kind::ScaleFactorChanged }) {
        platform::WindowEvent event(kind);
        hide_on_close(*app.fake_window("main"), event);
        EXPECT_FALSE(event.close_prevented());
    }
    EXPECT_TRUE(app.journal().empty());
    EXPECT_TRUE(app.fake_window("main")->visible());
}

} // namespace
} // namespace vornik
