#include "window_reports.h"

#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

using platform::PhysicalPosition;
using platform::PhysicalSize;
using platform::WindowManagerState;
using platform::WindowReports;

// What a listener hears: a move or a resize, and the state that the window
// answers with while it is told.
struct Told {
    std::string what;
    int x;
    int y;
    bool maximized;
    bool fullscreen;
    friend bool operator==(const Told&, const Told&) = default;
};

std::ostream& operator<<(std::ostream& out, const Told& told)
{
    return out << told.what << " " << told.x << "," << told.y << (told.maximized ? " maximized" : "") << (told.fullscreen ? " full screen" : "");
}

Told moved(int x, int y, bool maximized = false, bool fullscreen = false) { return { "moved", x, y, maximized, fullscreen }; }
Told resized(int width, int height, bool maximized = false, bool fullscreen = false) { return { "resized", width, height, maximized, fullscreen }; }

// The window as a listener sees it, fed as the backend feeds it.
class Window {
public:
    // Mapped in the normal state at the user's place and size, settled.
    Window()
    {
        reports.mapped({});
        configure(300, 200, 1100, 720);
        settle();
        told.clear();
    }

    void configure(int x, int y, int width, int height)
    {
        reports.configured({ { x, y }, { static_cast<uint32_t>(width), static_cast<uint32_t>(height) } });
    }
    void state(bool maximized, bool fullscreen = false) { hear(reports.state_reported({ maximized, fullscreen, false })); }
    void settle() { hear(reports.settle()); }
    void withdraw() { hear(reports.withdrawn()); }
    // Withdrawn, or read for good at the end, with the state that the
    // server holds for the window then.
    void withdraw_in_server(WindowManagerState state) { hear(reports.withdrawn(state)); }
    void finish(WindowManagerState in_server) { hear(reports.finish(in_server)); }
    void frame(int left, int top) { reports.frame_reported(platform::FrameEdges { left, top }); }
    void map() { reports.mapped({}); }
    void ask_maximized(bool maximized) { hear(reports.maximized_asked(maximized)); }
    void ask_fullscreen(bool fullscreen) { reports.fullscreen_asked(fullscreen); }

    // Full HD with a 24-pixel panel: where the window managers put a
    // maximized window and a full-screen one.
    void maximized_configure() { configure(0, 0, 1920, 1029); }
    void fullscreen_configure() { configure(0, 0, 1920, 1080); }
    void normal_configure() { configure(300, 200, 1100, 720); }

    // Framed (xfwm4's 5,29), full screen without a frame, then put back at
    // the user's place before the frame is published again.
    void leave_full_screen_before_reframing()
    {
        frame(5, 29);
        configure(305, 229, 1100, 720);
        settle();
        frame(0, 0);
        configure(0, 0, 1920, 1080);
        state(false, true);
        told.clear();
        configure(305, 229, 1100, 720);
        state(false, false);
    }

    WindowReports reports;
    std::vector<Told> told;

private:
    void hear(const WindowReports::Changes& changes)
    {
        WindowManagerState now = reports.state();
        if (changes.moved)
            told.push_back(moved(changes.moved->x, changes.moved->y, now.maximized, now.fullscreen));
        if (changes.resized)
            told.push_back(resized(static_cast<int>(changes.resized->width), static_cast<int>(changes.resized->height), now.maximized, now.fullscreen));
    }
};

struct Answers {
    std::vector<Told> told;
    // Where and how large the window answers it is, and its normal ones.
    PhysicalPosition position;
    PhysicalSize size;
    PhysicalPosition normal_position;
    PhysicalSize normal_size;
    bool maximized;
    bool fullscreen;
    friend bool operator==(const Answers&, const Answers&) = default;
};

std::ostream& operator<<(std::ostream& out, const Answers& answers)
{
    out << "told [";
    for (const Told& told : answers.told)
        out << " (" << told << ")";
    return out << " ] at " << answers.position.x << "," << answers.position.y << " " << answers.size.width << "x" << answers.size.height
               << ", normal " << answers.normal_position.x << "," << answers.normal_position.y << " " << answers.normal_size.width << "x"
               << answers.normal_size.height << (answers.maximized ? ", maximized" : "") << (answers.fullscreen ? ", full screen" : "");
}

struct ReportCase {
    const char* name;
    std::function<void(Window&)> steps;
    Answers expected;
};

void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

class WindowReportsTest : public testing::TestWithParam<ReportCase> { };

TEST_P(WindowReportsTest, TellsEachConfigureWithTheStateItBelongsTo)
{
    Window window;
    GetParam().steps(window);
    const platform::ScreenRecord& record = window.reports.record();
    Answers answers { window.told, record.position().value_or(PhysicalPosition {}), record.size().value_or(PhysicalSize {}),
        record.normal_position().value_or(PhysicalPosition {}), record.normal_size().value_or(PhysicalSize {}),
        record.maximized(), record.fullscreen() };
    EXPECT_EQ(answers, GetParam().expected);
}

const PhysicalPosition user_place { 300, 200 };
const PhysicalSize user_size { 1100, 720 };

INSTANTIATE_TEST_SUITE_P(Orders, WindowReportsTest,
    testing::Values(
        // Each change of state on screen, in either order of its two reports.
        ReportCase { "maximize_configure_then_state", [](Window& w) {
            w.maximized_configure();
            w.state(true);
        }, { { moved(0, 0, true), resized(1920, 1029, true) }, { 0, 0 }, { 1920, 1029 }, user_place, user_size, true, false } },
        ReportCase { "maximize_state_then_configure", [](Window& w) {
            w.state(true);
            w.maximized_configure();
            w.settle();
        }, { { moved(0, 0, true), resized(1920, 1029, true) }, { 0, 0 }, { 1920, 1029 }, user_place, user_size, true, false } },
        // Where the maximized window reports no new place (the frame not
        // moved yet when the session ends, or the window there already),
        // the maximize is still a move: the place to go back to is kept.
        ReportCase { "maximize_in_place", [](Window& w) {
            w.state(true);
            w.configure(300, 200, 1620, 880);
            w.settle();
        }, { { moved(300, 200, true), resized(1620, 880, true) }, { 300, 200 }, { 1620, 880 }, user_place, user_size, true, false } },
        ReportCase { "unmaximize_configure_then_state", [](Window& w) {
            w.maximized_configure();
            w.state(true);
            w.told.clear();
            w.normal_configure();
            w.state(false);
            w.settle();
        }, { { moved(300, 200), resized(1100, 720) }, user_place, user_size, user_place, user_size, false, false } },
        ReportCase { "unmaximize_state_then_configure", [](Window& w) {
            w.state(true);
            w.maximized_configure();
            w.settle();
            w.told.clear();
            w.state(false);
            w.normal_configure();
            w.settle();
        }, { { moved(300, 200), resized(1100, 720) }, user_place, user_size, user_place, user_size, false, false } },
        ReportCase { "full_screen_configure_then_state", [](Window& w) {
            w.fullscreen_configure();
            w.state(false, true);
        }, { { moved(0, 0, false, true), resized(1920, 1080, false, true) }, { 0, 0 }, { 1920, 1080 }, user_place, user_size, false, true } },
        ReportCase { "full_screen_state_then_configure", [](Window& w) {
            w.state(false, true);
            w.fullscreen_configure();
            w.settle();
        }, { { moved(0, 0, false, true), resized(1920, 1080, false, true) }, { 0, 0 }, { 1920, 1080 }, user_place, user_size, false, true } },
        ReportCase { "leave_full_screen_configure_then_state", [](Window& w) {
            w.state(false, true);
            w.fullscreen_configure();
            w.settle();
            w.told.clear();
            w.normal_configure();
            w.state(false, false);
            w.settle();
        }, { { moved(300, 200), resized(1100, 720) }, user_place, user_size, user_place, user_size, false, false } },
        ReportCase { "leave_full_screen_state_then_configure", [](Window& w) {
            w.fullscreen_configure();
            w.state(false, true);
            w.told.clear();
            w.state(false, false);
            w.normal_configure();
            w.settle();
        }, { { moved(300, 200), resized(1100, 720) }, user_place, user_size, user_place, user_size, false, false } },
        // Between the state change and its configure, the window answers
        // with the place and size it goes back to.
        ReportCase { "unmaximized_before_its_configure", [](Window& w) {
            w.maximized_configure();
            w.state(true);
            w.told.clear();
            w.state(false);
        }, { {}, user_place, user_size, user_place, user_size, false, false } },
        // Reframed where it stood before it is moved back, later than the
        // wait: that is no normal geometry.
        ReportCase { "leave_full_screen_reported_in_place_first", [](Window& w) {
            w.state(false, true);
            w.fullscreen_configure();
            w.settle();
            w.told.clear();
            w.state(false, false);
            w.fullscreen_configure();
            w.settle();
            w.normal_configure();
            w.settle();
        }, { { moved(300, 200), resized(1100, 720) }, user_place, user_size, user_place, user_size, false, false } },
        // The configure of the state left, still held when the window
        // leaves it (the app was busy while the window manager went on): the
        // way back follows, and the maximized or full-screen geometry is
        // never taken for the normal one.
        ReportCase { "unmaximized_while_the_maximize_configure_is_held", [](Window& w) {
            w.state(true);
            w.maximized_configure();
            w.state(false);
            w.normal_configure();
            w.settle();
        }, { {}, user_place, user_size, user_place, user_size, false, false } },
        ReportCase { "left_full_screen_while_its_configure_is_held", [](Window& w) {
            w.state(false, true);
            w.fullscreen_configure();
            w.state(false, false);
            w.normal_configure();
            w.settle();
        }, { {}, user_place, user_size, user_place, user_size, false, false } },
        // Back from full screen, the window stands within a frame that is
        // published later than the wait: it is told once the frame comes,
        // or once the window manager had its time for it.
        ReportCase { "left_full_screen_framed_late", [](Window& w) {
            w.leave_full_screen_before_reframing();
            w.settle();
            w.settle();
            w.frame(5, 29);
            w.settle();
        }, { { moved(300, 200), resized(1100, 720) }, user_place, user_size, user_place, user_size, false, false } },
        ReportCase { "left_full_screen_never_framed_again", [](Window& w) {
            w.leave_full_screen_before_reframing();
            for (unsigned wait = 0; wait <= WindowReports::frame_patience; ++wait)
                w.settle();
        }, { { moved(305, 229), resized(1100, 720) }, { 305, 229 }, user_size, { 305, 229 }, user_size, false, false } },
        // Focus and other changes of the window's state are no maximize:
        // the configure waits on for the one it belongs to.
        ReportCase { "focus_change_between_configure_and_state", [](Window& w) {
            w.maximized_configure();
            w.state(false);
            w.state(true);
        }, { { moved(0, 0, true), resized(1920, 1029, true) }, { 0, 0 }, { 1920, 1029 }, user_place, user_size, true, false } },
        // A move of the user's is told once it settles, as normal; a drag
        // is told when it pauses.
        ReportCase { "drag_told_once_settled", [](Window& w) {
            w.configure(310, 200, 1100, 720);
            w.configure(320, 210, 1100, 720);
            w.configure(330, 220, 1100, 720);
            w.settle();
        }, { { moved(330, 220) }, { 330, 220 }, user_size, { 330, 220 }, user_size, false, false } },
        // The frame published before or after the configure that moves the
        // window within it: the place is the frame's corner either way.
        ReportCase { "framed_full_screen_and_back_frame_after_configure", [](Window& w) {
            w.frame(5, 29);
            w.configure(305, 229, 1100, 720);
            w.settle();
            w.told.clear();
            w.configure(0, 0, 1920, 1080);
            w.frame(0, 0);
            w.state(false, true);
            w.configure(305, 229, 1100, 720);
            w.frame(5, 29);
            w.state(false, false);
            w.settle();
        }, { { moved(0, 0, false, true), resized(1920, 1080, false, true), moved(300, 200), resized(1100, 720) }, user_place, user_size, user_place, user_size, false, false } },
        ReportCase { "framed_move_frame_before_configure", [](Window& w) {
            w.frame(0, 0);
            w.configure(300, 200, 1100, 720);
            w.settle();
            w.frame(5, 29);
            w.configure(305, 229, 1100, 720);
            w.settle();
        }, { {}, user_place, user_size, user_place, user_size, false, false } },
        // Hidden: the state asked is the window's; the place to go back to
        // is kept, and a maximize is told as the move it is on screen.
        ReportCase { "hidden_maximize", [](Window& w) {
            w.withdraw();
            w.ask_maximized(true);
        }, { { moved(300, 200, true) }, user_place, user_size, user_place, user_size, true, false } },
        ReportCase { "hidden_unmaximize_after_maximized_on_screen", [](Window& w) {
            w.maximized_configure();
            w.state(true);
            w.withdraw();
            w.told.clear();
            w.ask_maximized(false);
        }, { {}, user_place, user_size, user_place, user_size, false, false } },
        ReportCase { "hidden_leave_full_screen_after_full_screen_on_screen", [](Window& w) {
            w.state(false, true);
            w.fullscreen_configure();
            w.withdraw();
            w.told.clear();
            w.ask_fullscreen(false);
        }, { {}, user_place, user_size, user_place, user_size, false, false } },
        // What the window manager reports of a withdrawn window is none of
        // the window's: it clears the state, and hands the window back at
        // a place of its own.
        ReportCase { "hidden_keeps_full_screen_across_the_withdrawal", [](Window& w) {
            w.state(false, true);
            w.fullscreen_configure();
            w.withdraw();
            w.told.clear();
            w.state(false, false);
            w.configure(295, 171, 1100, 749);
        }, { {}, { 0, 0 }, { 1920, 1080 }, user_place, user_size, false, true } },
        // Withdrawn while a configure waits: it was on screen, and is told.
        ReportCase { "withdrawn_while_holding", [](Window& w) {
            w.configure(350, 250, 1100, 720);
            w.withdraw();
        }, { { moved(350, 250) }, { 350, 250 }, user_size, { 350, 250 }, user_size, false, false } },
        // The window manager sent the configure of a maximize or of full
        // screen, and the session ends, or the window is withdrawn, before
        // its state change arrives: the server has it already, and the
        // screen-sized geometry is never taken for the normal one.
        ReportCase { "withdrawn_between_the_configure_and_the_state", [](Window& w) {
            w.maximized_configure();
            w.withdraw_in_server({ true, false, false });
        }, { { moved(0, 0, true), resized(1920, 1029, true) }, { 0, 0 }, { 1920, 1029 }, user_place, user_size, true, false } },
        ReportCase { "ended_between_the_full_screen_configure_and_the_state", [](Window& w) {
            w.fullscreen_configure();
            w.finish({ false, true, false });
        }, { { moved(0, 0, false, true), resized(1920, 1080, false, true) }, { 0, 0 }, { 1920, 1080 }, user_place, user_size, false, true } },
        ReportCase { "ended_between_the_full_screen_configure_and_the_state_listed_maximized_too", [](Window& w) {
            w.fullscreen_configure();
            w.finish({ true, true, false });
        }, { { moved(0, 0, false, true), resized(1920, 1080, false, true) }, { 0, 0 }, { 1920, 1080 }, user_place, user_size, false, true } },
        ReportCase { "ended_between_the_unmaximize_configure_and_the_state", [](Window& w) {
            w.maximized_configure();
            w.state(true);
            w.told.clear();
            w.normal_configure();
            w.finish({});
        }, { { moved(300, 200), resized(1100, 720) }, user_place, user_size, user_place, user_size, false, false } },
        // Already full screen, the configure held is told as such whatever
        // else the server holds for the window then.
        ReportCase { "ended_full_screen_while_the_server_adds_maximized", [](Window& w) {
            w.state(false, true);
            w.fullscreen_configure();
            w.finish({ true, true, false });
        }, { { moved(0, 0, false, true), resized(1920, 1080, false, true) }, { 0, 0 }, { 1920, 1080 }, user_place, user_size, false, true } },
        // Closed (to the tray, or at the end) back from full screen before
        // the window manager frames the window again: it stands in the frame
        // it gets back.
        ReportCase { "closed_while_waiting_for_the_frame", [](Window& w) {
            w.leave_full_screen_before_reframing();
            w.settle();
            w.finish({});
        }, { { moved(300, 200), resized(1100, 720) }, user_place, user_size, user_place, user_size, false, false } },
        // Back from full screen with nothing held (the way back told already,
        // and the frame not published again): a drag long after is the
        // user's, told once it settles.
        ReportCase { "dragged_long_after_leaving_full_screen", [](Window& w) {
            w.frame(5, 29);
            w.configure(305, 229, 1100, 720);
            w.settle();
            w.frame(0, 0);
            w.configure(0, 0, 1920, 1080);
            w.state(false, true);
            w.state(false, false);
            w.told.clear();
            w.configure(405, 329, 1100, 720);
            w.settle();
        }, { { moved(405, 329), resized(1100, 720) }, { 405, 329 }, user_size, { 405, 329 }, user_size, false, false } },
        // Shown again, the next map starts from the normal place; the state
        // asked after it is reported as on screen.
        ReportCase { "shown_again_then_maximized", [](Window& w) {
            w.withdraw();
            w.ask_maximized(true);
            w.told.clear();
            w.map();
            w.normal_configure();
            w.maximized_configure();
            w.state(true);
        }, { { moved(0, 0, true), resized(1920, 1029, true) }, { 0, 0 }, { 1920, 1029 }, user_place, user_size, true, false } }),
    [](const auto& info) { return std::string(info.param.name); });

// Any client may write the frame's extents: widths no frame has are no
// frame published.
struct ExtentsCase {
    const char* name;
    std::array<unsigned long, 4> extents;
    std::optional<platform::FrameEdges> edges;
};

void PrintTo(const ExtentsCase& c, std::ostream* out) { *out << c.name; }

class FrameExtentsTest : public testing::TestWithParam<ExtentsCase> { };

TEST_P(FrameExtentsTest, TakesOnlyWidthsAFrameCanHave)
{
    EXPECT_EQ(platform::frame_edges_from_extents(GetParam().extents), GetParam().edges);
}

INSTANTIATE_TEST_SUITE_P(Extents, FrameExtentsTest,
    testing::Values(
        ExtentsCase { "unframed", { 0, 0, 0, 0 }, platform::FrameEdges { 0, 0 } },
        ExtentsCase { "framed", { 5, 5, 29, 5 }, platform::FrameEdges { 5, 29 } },
        ExtentsCase { "widest", { 1024, 1024, 1024, 1024 }, platform::FrameEdges { 1024, 1024 } },
        ExtentsCase { "left_too_wide", { 1025, 0, 22, 0 }, std::nullopt },
        ExtentsCase { "top_past_int", { 1, 0, 0x80000000ul, 0 }, std::nullopt },
        ExtentsCase { "right_all_ones", { 1, 0xFFFFFFFFul, 22, 0 }, std::nullopt },
        ExtentsCase { "bottom_too_wide", { 1, 1, 22, 4096 }, std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
