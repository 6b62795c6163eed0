#include "click_through.h"

#include "x11_property.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <algorithm>
#include <gdk/gdkx.h>
#include <optional>
#include <vector>

namespace platform::gtk {

namespace {

// A window of the window manager's between ours and the root, whose input
// region we emptied, and what it was before.
struct EmptiedFrame {
    ::Window xid;
    bool unshaped;
    std::vector<XRectangle> input;
};

struct ClickThrough {
    GtkWindow* window;
    bool on { false };
    // What the window had before click-through first took it.
    bool accepted_focus { true };
    bool skipped_taskbar { false };
    bool skipped_pager { false };
    bool had_take_focus { false };
    int shape_event_base { -1 };
    // The ancestors whose changes of shape and size we follow, and those we
    // emptied.
    std::vector<::Window> watched;
    std::vector<EmptiedFrame> emptied;
};

constexpr char state_key[] = "platform-click-through";

ClickThrough* state_of(GtkWindow* window)
{
    return static_cast<ClickThrough*>(g_object_get_data(G_OBJECT(window), state_key));
}

struct X11Window {
    GdkDisplay* display;
    Display* xdisplay;
    ::Window xid;
};

std::optional<X11Window> x11_window(GtkWindow* window)
{
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    if (!native || !GDK_IS_X11_WINDOW(native))
        return std::nullopt;
    GdkDisplay* display = gdk_window_get_display(native);
    return X11Window { display, GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(native) };
}

// The windows between `xid` and the root, nearest first (none without a
// reparenting window manager).
std::vector<::Window> ancestors(Display* display, ::Window xid)
{
    std::vector<::Window> found;
    ::Window window = xid;
    for (;;) {
        ::Window root = None, parent = None;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        if (parent == None || parent == root)
            break;
        found.push_back(parent);
        window = parent;
    }
    return found;
}

struct OuterSize {
    int width;
    int height;
};

std::optional<OuterSize> outer_size(Display* display, ::Window xid)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, xid, &attributes))
        return std::nullopt;
    return OuterSize { attributes.width + 2 * attributes.border_width, attributes.height + 2 * attributes.border_width };
}

bool is_client(Display* display, Atom wm_state, ::Window xid)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    bool found = XGetWindowProperty(display, xid, wm_state, 0, 0, False, AnyPropertyType, &type, &format, &count, &remaining, &data) == Success
        && type != None;
    if (data)
        XFree(data);
    return found;
}

// Whether a client window other than `own` lies inside `xid` (its own
// windows are not looked into).
bool holds_other_clients(Display* display, Atom wm_state, ::Window xid, ::Window own)
{
    ::Window root = None, parent = None;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, xid, &root, &parent, &children, &count))
        return true;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        if (children[i] == own)
            continue;
        found = is_client(display, wm_state, children[i]) || holds_other_clients(display, wm_state, children[i], own);
    }
    if (children)
        XFree(children);
    return found;
}

// Those of our ancestors (nearest first) that frame our window and nothing
// else: each holds no other client, and is no larger than our window with
// the frame that the window manager says it drew around it
// (_NET_FRAME_EXTENTS). A window manager may keep its frames in a container
// or a virtual root as large as the screen, with every other window in it;
// that one, and those above it, keep taking clicks.
std::vector<::Window> frames_among(const X11Window& own, const std::vector<::Window>& ancestors)
{
    std::vector<::Window> frames;
    std::optional<OuterSize> size = outer_size(own.xdisplay, own.xid);
    if (!size)
        return frames;
    // Left, right, top, bottom; none without a frame that the window manager tells of.
    std::vector<unsigned long> extents = cardinal_property(own.display, own.xid, "_NET_FRAME_EXTENTS", 4).value_or(std::vector<unsigned long>(4, 0));
    long widest = size->width + static_cast<long>(extents[0]) + static_cast<long>(extents[1]);
    long tallest = size->height + static_cast<long>(extents[2]) + static_cast<long>(extents[3]);
    Atom wm_state = gdk_x11_get_xatom_by_name_for_display(own.display, "WM_STATE");
    for (::Window xid : ancestors) {
        std::optional<OuterSize> frame = outer_size(own.xdisplay, xid);
        if (!frame || frame->width > widest || frame->height > tallest || holds_other_clients(own.xdisplay, wm_state, xid, own.xid))
            break;
        frames.push_back(xid);
    }
    return frames;
}

std::vector<XRectangle> input_region(Display* display, ::Window xid)
{
    int count = 0, ordering = 0;
    XRectangle* rectangles = XShapeGetRectangles(display, xid, ShapeInput, &count, &ordering);
    std::vector<XRectangle> region;
    if (rectangles) {
        region.assign(rectangles, rectangles + std::max(count, 0));
        XFree(rectangles);
    }
    return region;
}

// X answers the input region of a window that has none set as its whole
// area with the border: restoring that means setting none again, so that it
// follows the window's size.
bool is_unshaped(Display* display, ::Window xid, const std::vector<XRectangle>& input)
{
    XWindowAttributes attributes;
    if (input.size() != 1 || !XGetWindowAttributes(display, xid, &attributes))
        return false;
    int border = attributes.border_width;
    const XRectangle& only = input.front();
    return only.x == -border && only.y == -border && only.width == attributes.width + 2 * border
        && only.height == attributes.height + 2 * border;
}

void restore(Display* display, const EmptiedFrame& frame)
{
    if (frame.unshaped) {
        XShapeCombineMask(display, frame.xid, ShapeInput, 0, 0, None, ShapeSet);
    } else {
        XShapeCombineRectangles(display, frame.xid, ShapeInput, 0, 0, const_cast<XRectangle*>(frame.input.data()),
            static_cast<int>(frame.input.size()), ShapeSet, Unsorted);
    }
}

// A window manager that frames its clients takes the pointer in the frame
// too, and most of them copy a client's bounding shape to the frame but not
// its input shape (or only when they composite from the start). So the frame
// windows around ours get an empty input region as well, each time the
// window manager may have remade, reshaped or resized them: at a
// reparenting, a map, a change of our size, of the frame extents or of
// compositing, and any change of shape or size of a window around ours. A
// window that no longer frames ours alone, and each one when click-through
// goes off, gets back the region that the window manager last gave it.
void follow_frames(ClickThrough& state)
{
    std::optional<X11Window> own = x11_window(state.window);
    if (!own)
        return;
    Display* display = own->xdisplay;
    gdk_x11_display_error_trap_push(own->display);
    std::vector<::Window> around = state.on ? ancestors(display, own->xid) : std::vector<::Window> {};
    std::vector<::Window> frames = frames_among(*own, around);
    auto framing = [&frames](::Window xid) { return std::find(frames.begin(), frames.end(), xid) != frames.end(); };
    auto is_around = [&around](::Window xid) { return std::find(around.begin(), around.end(), xid) != around.end(); };

    for (const EmptiedFrame& frame : state.emptied) {
        if (!framing(frame.xid))
            restore(display, frame);
    }
    std::erase_if(state.emptied, [&](const EmptiedFrame& frame) { return !framing(frame.xid); });
    for (::Window xid : state.watched) {
        if (!is_around(xid)) {
            XShapeSelectInput(display, xid, 0);
            XSelectInput(display, xid, NoEventMask);
        }
    }
    std::erase_if(state.watched, [&](::Window xid) { return !is_around(xid); });
    for (::Window xid : around) {
        if (std::find(state.watched.begin(), state.watched.end(), xid) == state.watched.end()) {
            // Selected before the region and size are read: a change after
            // the reads arrives as an event.
            XShapeSelectInput(display, xid, ShapeNotifyMask);
            XSelectInput(display, xid, StructureNotifyMask);
            state.watched.push_back(xid);
        }
    }

    for (::Window xid : frames) {
        // Empty once we have emptied it, unless the window manager has set
        // a region since: that one is the frame's now.
        std::vector<XRectangle> input = input_region(display, xid);
        if (input.empty())
            continue;
        EmptiedFrame taken { xid, is_unshaped(display, xid, input), std::move(input) };
        auto known = std::find_if(state.emptied.begin(), state.emptied.end(), [xid](const EmptiedFrame& frame) { return frame.xid == xid; });
        if (known != state.emptied.end())
            *known = std::move(taken);
        else
            state.emptied.push_back(std::move(taken));
        XShapeCombineRectangles(display, xid, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    }
    gdk_x11_display_error_trap_pop_ignored(own->display);
}

bool has_state(const X11Window& own, Atom state)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    bool found = false;
    gdk_x11_display_error_trap_push(own.display);
    int status = XGetWindowProperty(own.xdisplay, own.xid, gdk_x11_get_xatom_by_name_for_display(own.display, "_NET_WM_STATE"),
        0, 64, False, XA_ATOM, &type, &format, &count, &remaining, &data);
    if (status == Success && type == XA_ATOM && format == 32 && data) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        found = std::find(atoms, atoms + count, state) != atoms + count;
    }
    if (data)
        XFree(data);
    gdk_x11_display_error_trap_pop_ignored(own.display);
    return found;
}

// Window managers with focus-stealing prevention mark a window that appears
// without taking focus as wanting attention, whatever its input hint says;
// one that never takes focus wants none, so it asks for the mark to go.
void decline_attention(ClickThrough& state)
{
    std::optional<X11Window> own = x11_window(state.window);
    if (!own)
        return;
    Atom demands_attention = gdk_x11_get_xatom_by_name_for_display(own->display, "_NET_WM_STATE_DEMANDS_ATTENTION");
    if (!has_state(*own, demands_attention))
        return;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = own->xid;
    event.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(own->display, "_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 0; // remove
    event.xclient.data.l[1] = static_cast<long>(demands_attention);
    event.xclient.data.l[3] = 1; // from an application
    gdk_x11_display_error_trap_push(own->display);
    XSendEvent(own->xdisplay, DefaultRootWindow(own->xdisplay), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    gdk_x11_display_error_trap_pop_ignored(own->display);
}

GdkFilterReturn on_x_event(GdkXEvent* native_event, GdkEvent*, gpointer data)
{
    auto& state = *static_cast<ClickThrough*>(data);
    if (!state.on)
        return GDK_FILTER_CONTINUE;
    std::optional<X11Window> own = x11_window(state.window);
    if (!own)
        return GDK_FILTER_CONTINUE;
    const XEvent* event = static_cast<const XEvent*>(native_event);
    bool ours = (event->type == ReparentNotify && event->xreparent.window == own->xid)
        || (event->type == MapNotify && event->xmap.window == own->xid)
        || (event->type == ConfigureNotify && event->xconfigure.window == own->xid)
        || (event->type == PropertyNotify && event->xproperty.window == own->xid
            && event->xproperty.atom == gdk_x11_get_xatom_by_name_for_display(own->display, "_NET_FRAME_EXTENTS"));
    bool around = std::find(state.watched.begin(), state.watched.end(), event->xany.window) != state.watched.end();
    bool frame_changed = around
        && ((state.shape_event_base >= 0 && event->type == state.shape_event_base + ShapeNotify) || event->type == ConfigureNotify);
    if (ours || frame_changed)
        follow_frames(state);
    if (event->type == PropertyNotify && event->xproperty.window == own->xid
        && event->xproperty.atom == gdk_x11_get_xatom_by_name_for_display(own->display, "_NET_WM_STATE"))
        decline_attention(state);
    // What we follow of the window manager's windows is of no interest to
    // the toolkit.
    return around ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
}

void on_composited_changed(GtkWindow* window)
{
    if (ClickThrough* state = state_of(window))
        follow_frames(*state);
}

void forget(gpointer data)
{
    auto* state = static_cast<ClickThrough*>(data);
    gdk_window_remove_filter(nullptr, on_x_event, state);
    delete state;
}

ClickThrough& ensure_state(GtkWindow* window)
{
    if (ClickThrough* state = state_of(window))
        return *state;
    auto* state = new ClickThrough { window };
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    int error_base = 0;
    if (!GDK_IS_X11_DISPLAY(display) || !XShapeQueryExtension(GDK_DISPLAY_XDISPLAY(display), &state->shape_event_base, &error_base))
        state->shape_event_base = -1;
    g_object_set_data_full(G_OBJECT(window), state_key, state, forget);
    gdk_window_add_filter(nullptr, on_x_event, state);
    // Tied to the window's life: the screen outlives it.
    g_signal_connect_object(gtk_widget_get_screen(GTK_WIDGET(window)), "composited-changed",
        G_CALLBACK(on_composited_changed), window, G_CONNECT_SWAPPED);
    return *state;
}

// GTK always offers WM_TAKE_FOCUS, which tells window managers that the
// window decides about focus itself ("globally active"): they then still
// count it as a focus target, activate it on request and put it in their
// window switchers, however its input hint reads. Without the protocol and
// with the input hint false, a window takes no focus at all.
void offer_take_focus(ClickThrough& state, bool offer)
{
    std::optional<X11Window> own = x11_window(state.window);
    if (!own)
        return;
    Atom take_focus = gdk_x11_get_xatom_by_name_for_display(own->display, "WM_TAKE_FOCUS");
    Atom* atoms = nullptr;
    int count = 0;
    std::vector<Atom> protocols;
    gdk_x11_display_error_trap_push(own->display);
    if (XGetWMProtocols(own->xdisplay, own->xid, &atoms, &count) && atoms) {
        protocols.assign(atoms, atoms + count);
        XFree(atoms);
    }
    bool offered = std::find(protocols.begin(), protocols.end(), take_focus) != protocols.end();
    if (!offer && offered) {
        state.had_take_focus = true;
        std::erase(protocols, take_focus);
        XSetWMProtocols(own->xdisplay, own->xid, protocols.data(), static_cast<int>(protocols.size()));
    } else if (offer && !offered && state.had_take_focus) {
        protocols.push_back(take_focus);
        XSetWMProtocols(own->xdisplay, own->xid, protocols.data(), static_cast<int>(protocols.size()));
    }
    gdk_x11_display_error_trap_pop_ignored(own->display);
}

} // namespace

void set_click_through(GtkWindow* window, bool on)
{
    ClickThrough& state = ensure_state(window);
    GtkWidget* widget = GTK_WIDGET(window);
    if (on) {
        // An empty input region lets every pointer event through to what lies
        // beneath.
        cairo_region_t* empty = cairo_region_create();
        gtk_widget_input_shape_combine_region(widget, empty);
        cairo_region_destroy(empty);
    } else {
        // No region restores the default: the whole window.
        gtk_widget_input_shape_combine_region(widget, nullptr);
    }
    if (on == state.on) {
        follow_frames(state);
        return;
    }
    state.on = on;
    follow_frames(state);
    if (on) {
        state.accepted_focus = gtk_window_get_accept_focus(window);
        state.skipped_taskbar = gtk_window_get_skip_taskbar_hint(window);
        state.skipped_pager = gtk_window_get_skip_pager_hint(window);
        gtk_window_set_accept_focus(window, FALSE);
        offer_take_focus(state, false);
        gtk_window_set_skip_taskbar_hint(window, TRUE);
        gtk_window_set_skip_pager_hint(window, TRUE);
        decline_attention(state);
    } else {
        offer_take_focus(state, true);
        // A window that is to appear without focus takes it only once it is
        // on the screen; one that has appeared may take it now.
        gtk_window_set_accept_focus(window, state.accepted_focus || gtk_widget_get_mapped(widget));
        gtk_window_set_skip_taskbar_hint(window, state.skipped_taskbar);
        gtk_window_set_skip_pager_hint(window, state.skipped_pager);
    }
}

bool is_click_through(GtkWindow* window)
{
    ClickThrough* state = state_of(window);
    return state && state->on;
}

} // namespace platform::gtk
