// Click-through and the windows that a window manager puts around a window,
// on a real X display (skipped without one). The test plays the window
// manager itself, over a connection of its own: it reparents the window into
// frames and containers, publishes frame extents and shapes its frames.
// GoogleTest first: Xlib's macros (None, Status) clash with its names.
#include <gtest/gtest.h>

#include "click_through.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using platform::gtk::set_click_through;

constexpr int window_width = 280;
constexpr int window_height = 460;

bool display_ready()
{
    static bool ready = gtk_init_check(nullptr, nullptr);
    return ready;
}

// Until the app has handled everything that the server sent it so far, and
// the server has what the app asked in return.
void settle()
{
    for (int round = 0; round < 2; ++round) {
        gdk_display_sync(gdk_display_get_default());
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
    }
}

struct Rectangle {
    int x, y, width, height;
    friend bool operator==(const Rectangle&, const Rectangle&) = default;
};

std::ostream& operator<<(std::ostream& out, const Rectangle& r)
{
    return out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

// The window manager: its own connection, the windows it made, and the
// window it manages.
class WindowManager {
public:
    explicit WindowManager(::Window client)
        : m_display(XOpenDisplay(nullptr))
        , m_client(client)
    {
    }
    ~WindowManager()
    {
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            XDestroyWindow(m_display, *it);
        XCloseDisplay(m_display);
    }

    ::Window make(::Window parent, Rectangle area)
    {
        if (!parent)
            parent = DefaultRootWindow(m_display);
        ::Window made = XCreateSimpleWindow(m_display, parent, area.x, area.y, area.width, area.height, 0, 0, 0);
        m_made.push_back(made);
        XMapWindow(m_display, made);
        return made;
    }
    // Another program's window, managed: it carries WM_STATE.
    ::Window make_client(::Window parent, Rectangle area)
    {
        ::Window made = make(parent, area);
        long state[2] = { NormalState, None };
        Atom wm_state = XInternAtom(m_display, "WM_STATE", False);
        XChangeProperty(m_display, made, wm_state, wm_state, 32, PropModeReplace, reinterpret_cast<unsigned char*>(state), 2);
        return made;
    }
    void take_client(::Window frame, int x, int y)
    {
        XReparentWindow(m_display, m_client, frame, x, y);
        XSync(m_display, False);
    }
    // Left, right, top, bottom, as _NET_FRAME_EXTENTS orders them.
    void tell_extents(long left, long right, long top, long bottom)
    {
        long extents[4] = { left, right, top, bottom };
        XChangeProperty(m_display, m_client, XInternAtom(m_display, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(extents), 4);
        XSync(m_display, False);
    }
    void resize(::Window xid, int width, int height)
    {
        XResizeWindow(m_display, xid, width, height);
        XSync(m_display, False);
    }
    void set_input(::Window xid, std::vector<Rectangle> region)
    {
        std::vector<XRectangle> rectangles;
        for (const Rectangle& r : region)
            rectangles.push_back(XRectangle { static_cast<short>(r.x), static_cast<short>(r.y), static_cast<unsigned short>(r.width), static_cast<unsigned short>(r.height) });
        XShapeCombineRectangles(m_display, xid, ShapeInput, 0, 0, rectangles.data(), static_cast<int>(rectangles.size()), ShapeSet, Unsorted);
        XSync(m_display, False);
    }
    std::vector<Rectangle> input(::Window xid)
    {
        int count = 0, ordering = 0;
        XRectangle* rectangles = XShapeGetRectangles(m_display, xid, ShapeInput, &count, &ordering);
        std::vector<Rectangle> region;
        for (int i = 0; i < count; ++i)
            region.push_back(Rectangle { rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height });
        if (rectangles)
            XFree(rectangles);
        return region;
    }
    bool opened() const { return m_display; }

private:
    Display* m_display;
    ::Window m_client;
    std::vector<::Window> m_made;
};

// An undecorated window of the companion's size, letting clicks through
// from before it is mapped, as the app makes it.
class ClickThroughWindow : public testing::Test {
protected:
    void SetUp() override
    {
        if (!display_ready())
            GTEST_SKIP() << "no X display to open";
        m_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        gtk_window_set_decorated(m_window, FALSE);
        gtk_window_set_default_size(m_window, window_width, window_height);
        gtk_widget_realize(GTK_WIDGET(m_window));
        set_click_through(m_window, true);
        gtk_widget_show(GTK_WIDGET(m_window));
        settle();
        m_manager.emplace(GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(m_window))));
        ASSERT_TRUE(m_manager->opened());
    }
    void TearDown() override
    {
        // Our window first: the window manager's frames take their children
        // with them.
        if (m_window)
            gtk_widget_destroy(GTK_WIDGET(m_window));
        settle();
        m_manager.reset();
    }

    WindowManager& manager() { return *m_manager; }
    GtkWindow* window() const { return m_window; }

private:
    GtkWindow* m_window { nullptr };
    std::optional<WindowManager> m_manager;
};

const std::vector<Rectangle> whole(int width, int height) { return { Rectangle { 0, 0, width, height } }; }

// How the window manager puts our window into its windows: the frame that
// stands nearest to it and the container above that (0: none), and whether
// each loses its input region.
struct Framing {
    const char* name;
    std::optional<Rectangle> container;
    Rectangle frame;
    std::vector<long> extents; // left, right, top, bottom; empty: none told
    bool other_client_in_frame;
    bool frame_emptied;
};

void PrintTo(const Framing& framing, std::ostream* out) { *out << framing.name; }

class FramesOfAClickThroughWindow : public ClickThroughWindow, public testing::WithParamInterface<Framing> { };

TEST_P(FramesOfAClickThroughWindow, LoseTheirInputRegionOnlyWhenTheyFrameItAlone)
{
    const Framing& framing = GetParam();
    const int screen_width = 1920, screen_height = 1080;
    ::Window container = framing.container ? manager().make(0, *framing.container) : 0;
    ::Window frame = manager().make(container, framing.frame);
    if (framing.other_client_in_frame)
        manager().make_client(frame, { framing.frame.width - 20, 0, 10, 10 });
    if (!framing.extents.empty())
        manager().tell_extents(framing.extents[0], framing.extents[1], framing.extents[2], framing.extents[3]);
    long left = framing.extents.empty() ? 0 : framing.extents[0];
    long top = framing.extents.empty() ? 0 : framing.extents[2];
    manager().take_client(frame, static_cast<int>(left), static_cast<int>(top));
    settle();

    std::vector<Rectangle> frame_region = framing.frame_emptied ? std::vector<Rectangle> {} : whole(framing.frame.width, framing.frame.height);
    EXPECT_EQ(manager().input(frame), frame_region) << "the frame";
    if (container) {
        EXPECT_EQ(manager().input(container), whole(framing.container->width, framing.container->height)) << "the container keeps taking clicks";
    }

    // Click-through off: every window gets back what it had.
    set_click_through(window(), false);
    settle();
    EXPECT_EQ(manager().input(frame), whole(framing.frame.width, framing.frame.height)) << "the frame after click-through";
    if (container) {
        EXPECT_EQ(manager().input(container), whole(screen_width, screen_height));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FramesOfAClickThroughWindow,
    testing::Values(
        // A title bar of 18 and borders of 5, as fvwm draws them.
        Framing { "frame_as_large_as_the_extents_tell", std::nullopt, { 1611, 533, 290, 483 }, { 5, 5, 18, 5 }, false, true },
        Framing { "frame_without_a_border", std::nullopt, { 1616, 556, window_width, window_height }, {}, false, true },
        Framing { "frame_in_a_screen_sized_container", Rectangle { 0, 0, 1920, 1080 }, { 1611, 533, 290, 483 }, { 5, 5, 18, 5 }, false, true },
        // A window manager that reparents into a container as large as the
        // screen, or a virtual root, and draws no frame of its own.
        Framing { "screen_sized_container_without_a_frame", std::nullopt, { 0, 0, 1920, 1080 }, { 0, 0, 0, 0 }, false, false },
        Framing { "frame_larger_than_the_extents_tell", std::nullopt, { 1611, 533, 290, 483 }, { 0, 0, 0, 0 }, false, false },
        Framing { "frame_holding_another_client", std::nullopt, { 1611, 533, 290, 483 }, { 5, 5, 18, 5 }, true, false }),
    [](const testing::TestParamInfo<Framing>& info) { return std::string(info.param.name); });

// fvwm frames the window with borders first, then takes them away: the
// frame is larger than the extents tell for a moment, and fits later.
TEST_F(ClickThroughWindow, FrameThatComesToFitLosesItsRegion)
{
    ::Window frame = manager().make(0, { 1616, 556, 290, 483 });
    manager().tell_extents(0, 0, 18, 0);
    manager().take_client(frame, 0, 18);
    settle();
    ASSERT_EQ(manager().input(frame), whole(290, 483)) << "larger than the extents tell";

    manager().resize(frame, window_width, window_height + 18);
    settle();
    EXPECT_EQ(manager().input(frame), std::vector<Rectangle> {});
}

// The window manager changes a frame's input region, or its size, while it
// lets clicks through: click-through off gives the frame the newest region
// the window manager set, not the one it had when first emptied.
TEST_F(ClickThroughWindow, FrameGetsBackTheRegionTheWindowManagerSetLast)
{
    ::Window frame = manager().make(0, { 1611, 533, 290, 483 });
    manager().set_input(frame, { { 0, 0, 290, 18 }, { 0, 18, 5, 465 } });
    manager().tell_extents(5, 5, 18, 5);
    manager().take_client(frame, 5, 18);
    settle();
    ASSERT_EQ(manager().input(frame), std::vector<Rectangle> {});

    manager().set_input(frame, { { 0, 0, 290, 24 }, { 0, 24, 8, 459 } });
    settle();
    EXPECT_EQ(manager().input(frame), std::vector<Rectangle> {}) << "emptied again";

    set_click_through(window(), false);
    settle();
    EXPECT_EQ(manager().input(frame), (std::vector<Rectangle> { { 0, 0, 290, 24 }, { 0, 24, 8, 459 } }));
}

TEST_F(ClickThroughWindow, UnshapedFrameFollowsItsNewSize)
{
    ::Window frame = manager().make(0, { 1611, 533, 290, 483 });
    manager().tell_extents(5, 5, 18, 5);
    manager().take_client(frame, 5, 18);
    settle();
    ASSERT_EQ(manager().input(frame), std::vector<Rectangle> {});

    // A taller title bar: the frame grows, and the window manager shapes
    // nothing.
    manager().tell_extents(5, 5, 24, 5);
    manager().resize(frame, 290, 489);
    settle();

    set_click_through(window(), false);
    settle();
    EXPECT_EQ(manager().input(frame), whole(290, 489));
}

} // namespace
