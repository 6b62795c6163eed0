#include "x11_property.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace platform::gtk {

std::optional<std::vector<unsigned long>> cardinal_property(GdkDisplay* display, unsigned long xid, const char* name, size_t count)
{
    Atom type = None;
    int format = 0;
    unsigned long received = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    gdk_x11_display_error_trap_push(display);
    int status = XGetWindowProperty(GDK_DISPLAY_XDISPLAY(display), xid, gdk_x11_get_xatom_by_name_for_display(display, name),
        0, static_cast<long>(count), False, XA_CARDINAL, &type, &format, &received, &remaining, &data);
    int error = gdk_x11_display_error_trap_pop(display);
    std::optional<std::vector<unsigned long>> values;
    if (status == Success && !error && type == XA_CARDINAL && format == 32 && received == count && data) {
        // Format 32 arrives as longs, whose upper half on 64-bit is padding.
        const unsigned long* longs = reinterpret_cast<const unsigned long*>(data);
        values.emplace();
        for (size_t i = 0; i < count; ++i)
            values->push_back(longs[i] & 0xFFFFFFFFul);
    }
    if (data)
        XFree(data);
    return values;
}

std::optional<std::vector<std::string>> atom_names_property(GdkDisplay* display, unsigned long xid, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long received = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    gdk_x11_display_error_trap_push(display);
    int status = XGetWindowProperty(GDK_DISPLAY_XDISPLAY(display), xid, gdk_x11_get_xatom_by_name_for_display(display, name),
        0, 64, False, XA_ATOM, &type, &format, &received, &remaining, &data);
    int error = gdk_x11_display_error_trap_pop(display);
    std::optional<std::vector<std::string>> names;
    if (status == Success && !error && (type == None || (type == XA_ATOM && format == 32))) {
        names.emplace();
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; type == XA_ATOM && data && i < received; ++i)
            names->push_back(gdk_x11_get_xatom_name_for_display(display, atoms[i]));
    }
    if (data)
        XFree(data);
    return names;
}

} // namespace platform::gtk
