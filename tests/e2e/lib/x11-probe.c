// Small X11 requests that xdotool, xprop and xwininfo do not offer:
//
//   x11-probe close WINDOW        ask the window to close, as a window manager's
//                                 close button does (WM_DELETE_WINDOW)
//   x11-probe input-shape WINDOW  print the window's input shape: the number
//                                 of rectangles, then one "x y width height" per line
//   x11-probe pointer-window 0    print the top-level window under the pointer, as
//                                 the server picks it for a click (0: the root)
//   x11-probe maximize WINDOW     ask the window manager to maximize the window,
//                                 as its maximize button does (_NET_WM_STATE)
//   x11-probe unmaximize WINDOW   and to give it back its size and place
//   x11-probe fullscreen WINDOW   ask the window manager for full screen
//   x11-probe unfullscreen WINDOW and to leave it
//   x11-probe activations WINDOW  until killed, print "since TIME" (the server's
//                                 time when it started to watch), then
//                                 "activate SOURCE TIME" for every request to
//                                 activate the window (_NET_ACTIVE_WINDOW)
//   x11-probe cm-owner 0          print the window that owns the screen's
//                                 compositing selection (_NET_WM_CM_S0), 0 when
//                                 no compositing manager runs
//   x11-probe focus 0             print the window that has the X input focus,
//                                 then its ancestors up to the root, on one line
//                                 (0 alone: no focus; 1 alone: PointerRoot)
//   x11-probe activate WINDOW     ask the window manager to activate the window
//                                 as a pager does (_NET_ACTIVE_WINDOW, source 2,
//                                 with the server's time now)
//   x11-probe moveresize WINDOW X Y WIDTH HEIGHT
//                                 ask the window manager to move the outer frame's
//                                 top-left corner to X,Y and give the window
//                                 WIDTH x HEIGHT, as a pager does
//                                 (_NET_MOVERESIZE_WINDOW, north-west gravity)
//   x11-probe window X Y WIDTH HEIGHT TITLE
//                                 until killed, show a plain top-level window of a
//                                 client that is not the app: print "window ID"
//                                 once it is mapped, then "press X Y BUTTON TIME"
//                                 for every button press it receives (X, Y in the
//                                 window), whose time it sets as its
//                                 _NET_WM_USER_TIME, as toolkits do
//   x11-probe stacking 0          print the client windows of _NET_CLIENT_LIST from
//                                 bottom to top as the server stacks them (by
//                                 their frames among the root's children), one
//                                 line; what _NET_CLIENT_LIST_STACKING should say
//   x11-probe watch WINDOW        until killed, print what the window is told,
//                                 in the order it is told: "configure X Y WIDTH
//                                 HEIGHT real|synthetic" (real ones relative to
//                                 the parent, synthetic ones, sent by the window
//                                 manager, relative to the root), "state ATOM..."
//                                 for every change of _NET_WM_STATE, "map" and
//                                 "unmap" (each real or synthetic); each line
//                                 ends with the milliseconds
//                                 since the watch began
//
// WINDOW is a number (decimal or 0x hex). Exits 1 on a bad window or display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static int failed = 0;

static int on_error(Display* display, XErrorEvent* event)
{
    char text[256];
    XGetErrorText(display, event->error_code, text, sizeof text);
    fprintf(stderr, "x11-probe: %s\n", text);
    failed = 1;
    return 0;
}

static int close_window(Display* display, Window window)
{
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return failed;
}

// Asks the window manager to add or remove one or two _NET_WM_STATE atoms.
static int change_state(Display* display, Window window, int add, const char* first, const char* second)
{
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = add ? 1 : 0;
    event.xclient.data.l[1] = (long)XInternAtom(display, first, False);
    event.xclient.data.l[2] = second ? (long)XInternAtom(display, second, False) : 0;
    event.xclient.data.l[3] = 2; // from a pager or a user's tool
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
    return failed;
}

static int print_input_shape(Display* display, Window window)
{
    int eventBase, errorBase;
    if (!XShapeQueryExtension(display, &eventBase, &errorBase)) {
        fprintf(stderr, "x11-probe: no SHAPE extension\n");
        return 1;
    }
    int count = 0, ordering = 0;
    XRectangle* rectangles = XShapeGetRectangles(display, window, ShapeInput, &count, &ordering);
    XSync(display, False);
    if (failed)
        return 1;
    printf("%d\n", count);
    for (int i = 0; i < count; ++i)
        printf("%d %d %u %u\n", rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height);
    if (rectangles)
        XFree(rectangles);
    return 0;
}

static int print_pointer_window(Display* display)
{
    Window root, child;
    int rootX, rootY, windowX, windowY;
    unsigned mask;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY, &mask);
    XSync(display, False);
    printf("%lu\n", (unsigned long)child);
    return failed;
}

// The server's time now: the time stamp of a change to a property of our own.
static Time server_time(Display* display)
{
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, window, PropertyChangeMask);
    Atom atom = XInternAtom(display, "X11_PROBE_TIME", False);
    XChangeProperty(display, window, atom, XA_STRING, 8, PropModeAppend, NULL, 0);
    XEvent event;
    do
        XWindowEvent(display, window, PropertyChangeMask, &event);
    while (event.xproperty.atom != atom);
    XDestroyWindow(display, window);
    return event.xproperty.time;
}

// Requests to the window manager are sent to the root window for
// SubstructureRedirect and SubstructureNotify: anyone who selects the latter
// sees them too.
static int print_activations(Display* display, Window window)
{
    Window root = DefaultRootWindow(display);
    Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    XSelectInput(display, root, SubstructureNotifyMask);
    printf("since %lu\n", (unsigned long)server_time(display));
    fflush(stdout);
    while (!failed) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != ClientMessage || event.xclient.message_type != active || event.xclient.window != window)
            continue;
        printf("activate %ld %lu\n", event.xclient.data.l[0], (unsigned long)event.xclient.data.l[1] & 0xFFFFFFFFul);
        fflush(stdout);
    }
    return failed;
}

static int print_compositing_manager(Display* display)
{
    char name[32];
    snprintf(name, sizeof name, "_NET_WM_CM_S%d", DefaultScreen(display));
    Window owner = XGetSelectionOwner(display, XInternAtom(display, name, False));
    XSync(display, False);
    printf("%lu\n", (unsigned long)owner);
    return failed;
}

static int print_focus(Display* display)
{
    Window focus;
    int revert;
    XGetInputFocus(display, &focus, &revert);
    XSync(display, False);
    if (failed)
        return 1;
    printf("%lu", (unsigned long)focus);
    Window root = DefaultRootWindow(display);
    // None and PointerRoot have no ancestors.
    while (focus != None && focus != PointerRoot && focus != root) {
        Window parent, rootReturn, *children = NULL;
        unsigned count;
        if (!XQueryTree(display, focus, &rootReturn, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        printf(" %lu", (unsigned long)parent);
        focus = parent;
    }
    printf("\n");
    return failed;
}

// A request to the window manager about `window`, as a pager sends it.
static void send_to_window_manager(Display* display, Window window, const char* type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
}

static int activate_window(Display* display, Window window)
{
    Time now = server_time(display);
    send_to_window_manager(display, window, "_NET_ACTIVE_WINDOW", 2, (long)now, 0, 0, 0);
    return failed;
}

static int move_resize(Display* display, Window window, long x, long y, long width, long height)
{
    // Gravity 1 (north-west) and x, y, width, height given, from a pager (2 << 12).
    long flags = 1 | (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11) | (2 << 12);
    send_to_window_manager(display, window, "_NET_MOVERESIZE_WINDOW", flags, x, y, width, height);
    return failed;
}

static double elapsed_ms(const struct timespec* since)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - since->tv_sec) * 1000.0 + (now.tv_nsec - since->tv_nsec) / 1e6;
}

static int plain_window(Display* display, int x, int y, unsigned width, unsigned height, const char* title)
{
    int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, width, height, 0,
        BlackPixel(display, screen), 0x6f8f3f);
    XStoreName(display, window, title);
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    XChangeProperty(display, window, netName, XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
        (const unsigned char*)title, (int)strlen(title));
    XClassHint classHint = { (char*)"x11-probe", (char*)"X11-probe" };
    XSetClassHint(display, window, &classHint);
    // Placed where asked, as a program that restores its own place is.
    XSizeHints sizeHints;
    memset(&sizeHints, 0, sizeof sizeHints);
    sizeHints.flags = USPosition | USSize | PWinGravity;
    sizeHints.x = x;
    sizeHints.y = y;
    sizeHints.width = (int)width;
    sizeHints.height = (int)height;
    sizeHints.win_gravity = NorthWestGravity;
    XSetWMNormalHints(display, window, &sizeHints);
    XWMHints wmHints;
    memset(&wmHints, 0, sizeof wmHints);
    wmHints.flags = InputHint | StateHint;
    wmHints.input = True;
    wmHints.initial_state = NormalState;
    XSetWMHints(display, window, &wmHints);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    Atom userTime = XInternAtom(display, "_NET_WM_USER_TIME", False);
    XSelectInput(display, window, ButtonPressMask | StructureNotifyMask | ExposureMask);
    XMapWindow(display, window);
    while (!failed) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && event.xmap.window == window) {
            printf("window %lu\n", (unsigned long)window);
            fflush(stdout);
        } else if (event.type == ButtonPress) {
            // As toolkits do, the window tells the window manager the time of
            // the user's latest action in it, which focus-stealing
            // prevention weighs other windows' requests against.
            long time = (long)event.xbutton.time;
            XChangeProperty(display, window, userTime, XA_CARDINAL, 32, PropModeReplace, (unsigned char*)&time, 1);
            printf("press %d %d %u %lu\n", event.xbutton.x, event.xbutton.y, event.xbutton.button,
                (unsigned long)event.xbutton.time);
            fflush(stdout);
        } else if (event.type == ClientMessage && (Atom)event.xclient.data.l[0] == deleteWindow) {
            break;
        }
    }
    return failed;
}

static int watch_window(Display* display, Window window)
{
    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    struct timespec since;
    clock_gettime(CLOCK_MONOTONIC, &since);
    XSelectInput(display, window, StructureNotifyMask | PropertyChangeMask);
    XSync(display, False);
    printf("watching %lu\n", (unsigned long)window);
    fflush(stdout);
    while (!failed) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ConfigureNotify && event.xconfigure.window == window) {
            printf("configure %d %d %d %d %s %.0f\n", event.xconfigure.x, event.xconfigure.y, event.xconfigure.width,
                event.xconfigure.height, event.xconfigure.send_event ? "synthetic" : "real", elapsed_ms(&since));
        } else if (event.type == PropertyNotify && event.xproperty.atom == state) {
            printf("state");
            Atom type;
            int format;
            unsigned long count = 0, after;
            unsigned char* data = NULL;
            if (XGetWindowProperty(display, window, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) == Success
                && data && format == 32) {
                for (unsigned long i = 0; i < count; ++i) {
                    char* name = XGetAtomName(display, ((Atom*)data)[i]);
                    printf(" %s", name ? name : "?");
                    if (name)
                        XFree(name);
                }
            }
            if (data)
                XFree(data);
            printf(" %.0f\n", elapsed_ms(&since));
        } else if (event.type == MapNotify) {
            printf("map %s %.0f\n", event.xmap.send_event ? "synthetic" : "real", elapsed_ms(&since));
        } else if (event.type == UnmapNotify) {
            printf("unmap %s %.0f\n", event.xunmap.send_event ? "synthetic" : "real", elapsed_ms(&since));
        } else if (event.type == DestroyNotify) {
            break;
        } else {
            continue;
        }
        fflush(stdout);
    }
    return failed;
}

// The child of the root that holds `window` (its frame), or None.
static Window top_level_of(Display* display, Window window)
{
    Window root = DefaultRootWindow(display);
    for (;;) {
        Window parent, rootReturn, *children = NULL;
        unsigned count;
        if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count))
            return None;
        if (children)
            XFree(children);
        if (parent == root)
            return window;
        window = parent;
    }
}

static int print_server_stacking(Display* display)
{
    Window root = DefaultRootWindow(display);
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = NULL;
    if (XGetWindowProperty(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False), 0, 4096, False, XA_WINDOW,
            &type, &format, &count, &after, &data) != Success || !data || format != 32) {
        printf("\n");
        return failed;
    }
    Window* clients = (Window*)data;
    Window* frames = calloc(count ? count : 1, sizeof(Window));
    for (unsigned long i = 0; i < count; ++i)
        frames[i] = top_level_of(display, clients[i]);
    failed = 0; // a client that went away meanwhile is no error
    Window rootReturn, parent, *children = NULL;
    unsigned childCount = 0;
    const char* separator = "";
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &childCount)) {
        for (unsigned c = 0; c < childCount; ++c) {
            for (unsigned long i = 0; i < count; ++i) {
                if (frames[i] == children[c]) {
                    printf("%s%lu", separator, (unsigned long)clients[i]);
                    separator = " ";
                }
            }
        }
        if (children)
            XFree(children);
    }
    printf("\n");
    free(frames);
    XFree(data);
    return 0;
}

static const char usage[] = "usage: x11-probe close|input-shape|pointer-window|maximize|unmaximize|fullscreen|unfullscreen"
                            "|activations|cm-owner|focus|activate|stacking|watch WINDOW\n"
                            "       x11-probe moveresize WINDOW X Y WIDTH HEIGHT\n"
                            "       x11-probe window X Y WIDTH HEIGHT TITLE\n";

int main(int argc, char** argv)
{
    const char* request = argc > 1 ? argv[1] : "";
    int wanted = !strcmp(request, "moveresize") ? 7 : !strcmp(request, "window") ? 7 : 3;
    if (argc != wanted) {
        fputs(usage, stderr);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "x11-probe: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(on_error);
    Window window = (Window)strtoul(argv[2], NULL, 0);
    int status;
    if (!strcmp(request, "close"))
        status = close_window(display, window);
    else if (!strcmp(request, "input-shape"))
        status = print_input_shape(display, window);
    else if (!strcmp(request, "pointer-window"))
        status = print_pointer_window(display);
    else if (!strcmp(request, "maximize") || !strcmp(request, "unmaximize"))
        status = change_state(display, window, !strcmp(request, "maximize"), "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
    else if (!strcmp(request, "fullscreen") || !strcmp(request, "unfullscreen"))
        status = change_state(display, window, !strcmp(request, "fullscreen"), "_NET_WM_STATE_FULLSCREEN", NULL);
    else if (!strcmp(request, "activations"))
        status = print_activations(display, window);
    else if (!strcmp(request, "cm-owner"))
        status = print_compositing_manager(display);
    else if (!strcmp(request, "focus"))
        status = print_focus(display);
    else if (!strcmp(request, "activate"))
        status = activate_window(display, window);
    else if (!strcmp(request, "moveresize"))
        status = move_resize(display, window, atol(argv[3]), atol(argv[4]), atol(argv[5]), atol(argv[6]));
    else if (!strcmp(request, "window"))
        status = plain_window(display, atoi(argv[2]), atoi(argv[3]), (unsigned)atoi(argv[4]), (unsigned)atoi(argv[5]), argv[6]);
    else if (!strcmp(request, "stacking"))
        status = print_server_stacking(display);
    else if (!strcmp(request, "watch"))
        status = watch_window(display, window);
    else {
        fprintf(stderr, "x11-probe: unknown request %s\n", request);
        fputs(usage, stderr);
        status = 2;
    }
    XCloseDisplay(display);
    return status;
}
