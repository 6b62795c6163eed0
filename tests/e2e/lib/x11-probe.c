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
//
// WINDOW is a number (decimal or 0x hex). Exits 1 on a bad window or display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: x11-probe close|input-shape|pointer-window|maximize|unmaximize|fullscreen|unfullscreen|activations|cm-owner WINDOW\n");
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
    if (!strcmp(argv[1], "close"))
        status = close_window(display, window);
    else if (!strcmp(argv[1], "input-shape"))
        status = print_input_shape(display, window);
    else if (!strcmp(argv[1], "pointer-window"))
        status = print_pointer_window(display);
    else if (!strcmp(argv[1], "maximize") || !strcmp(argv[1], "unmaximize"))
        status = change_state(display, window, !strcmp(argv[1], "maximize"), "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
    else if (!strcmp(argv[1], "fullscreen") || !strcmp(argv[1], "unfullscreen"))
        status = change_state(display, window, !strcmp(argv[1], "fullscreen"), "_NET_WM_STATE_FULLSCREEN", NULL);
    else if (!strcmp(argv[1], "activations"))
        status = print_activations(display, window);
    else if (!strcmp(argv[1], "cm-owner"))
        status = print_compositing_manager(display);
    else {
        fprintf(stderr, "x11-probe: unknown request %s\n", argv[1]);
        status = 2;
    }
    XCloseDisplay(display);
    return status;
}
