/*
 * Reads X11 window properties through GDK's display. PropertyReply makes one XGetWindowProperty
 * call inside a GDK error trap, so a destroyed window yields a failed reply instead of an X error,
 * and it frees the returned buffer when it goes out of scope. cardinal_property and
 * atom_names_property each build one reply on the stack, check its type, format and length, and
 * copy the values out before the destructor releases the data.
 */
#include "x11_property.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace platform::gtk {

namespace {

// One XGetWindowProperty, its errors trapped, and the data freed with it.
struct PropertyReply {
    bool ok { false };
    Atom type { None };
    int format { 0 };
    unsigned long received { 0 };
    unsigned char* data { nullptr };

    PropertyReply(GdkDisplay* display, unsigned long xid, const char* name, long length, Atom requested_type)
    {
        unsigned long remaining = 0;
        gdk_x11_display_error_trap_push(display);
        int status = XGetWindowProperty(GDK_DISPLAY_XDISPLAY(display), xid, gdk_x11_get_xatom_by_name_for_display(display, name),
            0, length, False, requested_type, &type, &format, &received, &remaining, &data);
        int error = gdk_x11_display_error_trap_pop(display);
        // Both must hold: the call's status, and no error caught by the trap, such as a BadWindow
        // for a window that is gone.
        ok = status == Success && !error;
    }
    ~PropertyReply()
    {
        if (data)
            XFree(data);
    }
    PropertyReply(const PropertyReply&) = delete;
    PropertyReply& operator=(const PropertyReply&) = delete;
};

} // namespace

std::optional<std::vector<unsigned long>> cardinal_property(GdkDisplay* display, unsigned long xid, const char* name, size_t count)
{
    PropertyReply reply(display, xid, name, static_cast<long>(count), XA_CARDINAL);
    // An unset property comes back with type None and no data, so it fails the type test here and
    // gives nothing rather than zeros.
    if (!reply.ok || reply.type != XA_CARDINAL || reply.format != 32 || reply.received != count || !reply.data)
        return std::nullopt;
    // Format 32 arrives as longs, whose upper half on 64-bit is padding.
    const unsigned long* longs = reinterpret_cast<const unsigned long*>(reply.data);
    std::vector<unsigned long> values;
    for (size_t i = 0; i < count; ++i)
        values.push_back(longs[i] & 0xFFFFFFFFul);
    return values;
}

std::optional<std::vector<std::string>> atom_names_property(GdkDisplay* display, unsigned long xid, const char* name)
{
    // The length is counted in 32-bit units, so at most 64 atoms are read.
    PropertyReply reply(display, xid, name, 64, XA_ATOM);
    // Type None means the property is unset: that gives an empty list, not nothing.
    if (!reply.ok || !(reply.type == None || (reply.type == XA_ATOM && reply.format == 32)))
        return std::nullopt;
    std::vector<std::string> names;
    const Atom* atoms = reinterpret_cast<const Atom*>(reply.data);
    // The loop only runs for an XA_ATOM reply with data, so an unset property leaves `names`
    // empty.
    for (unsigned long i = 0; reply.type == XA_ATOM && reply.data && i < reply.received; ++i)
        names.push_back(gdk_x11_get_xatom_name_for_display(display, atoms[i]));
    return names;
}

} // namespace platform::gtk
