// Reading the window manager's numeric hints from X11 properties.
#pragma once

#include <gdk/gdk.h>
#include <optional>
#include <string>
#include <vector>

namespace platform::gtk {

// The `count` numbers of the CARDINAL property `name` of the X window `xid`;
// nothing when it is unset, of another type or length, or the window is gone.
// An unset hint is not 0: a window that the window manager has not placed
// has no workspace and no frame yet.
std::optional<std::vector<unsigned long>> cardinal_property(GdkDisplay*, unsigned long xid, const char* name, size_t count);

// The names of the ATOM list property `name` of the X window `xid`: none
// when it is unset; nothing when it is of another type or the window is gone.
std::optional<std::vector<std::string>> atom_names_property(GdkDisplay*, unsigned long xid, const char* name);

} // namespace platform::gtk
