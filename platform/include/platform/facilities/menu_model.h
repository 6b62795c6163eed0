// The default application menu: which menus and items it holds and their
// texts. Toolkit-neutral; a backend builds its widgets from it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class MenuItemKind {
    About,
    Services,
    Hide,
    HideOthers,
    Quit,
    CloseWindow,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
    ToggleFullScreen,
    Minimize,
    Zoom,
    Separator,
};

struct MenuModelItem {
    MenuItemKind kind;
    std::string text; // with mnemonic markers ("C&lose Window"); empty for a separator
};

struct MenuModelMenu {
    std::string title; // may carry markers too
    std::vector<MenuModelItem> items;
};

// The menus left to right: the application menu (titled with the name),
// File, Edit, View, Window, Help. The name's "&" are doubled wherever it
// appears, so that it shows unchanged.
std::vector<MenuModelMenu> default_menu_model(std::string_view application_name);

// "&&" for each "&" in `text`.
std::string escape_mnemonic_markers(std::string_view text);

// What the user sees: a single "&" dropped, "&&" shown as "&".
std::string display_label(std::string_view text);

// The same label for GTK's mnemonic parser: the marker becomes "_", "&&"
// becomes "&", and a literal "_" is doubled.
std::string gtk_mnemonic_label(std::string_view text);

} // namespace platform
