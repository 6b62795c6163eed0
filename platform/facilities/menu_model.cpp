/*
 * Builds the default menu bar and converts labels between mnemonic forms. Labels put & before the
 * mnemonic character and use && for a literal ampersand. escape_mnemonic_markers makes any text
 * safe for that form, display_label removes the markers for plain display, and gtk_mnemonic_label
 * rewrites them into GTK's underscore form.
 */
#include "platform/facilities/menu_model.h"

namespace platform {

std::string escape_mnemonic_markers(std::string_view text)
{
    std::string out;
    for (char c : text) {
        // Example: "A&B" becomes "A&&B", which display_label shows as "A&B" again.
        if (c == '&')
            out.push_back('&');
        out.push_back(c);
    }
    return out;
}

std::vector<MenuModelMenu> default_menu_model(std::string_view application_name)
{
    using K = MenuItemKind;
    // The application name is escaped once and reused, so an & in it never becomes a mnemonic.
    const std::string name = escape_mnemonic_markers(application_name);
    const MenuModelItem separator { K::Separator, {} };
    return {
        { name,
            {
                { K::About, "About " + name },
                separator,
                { K::Services, "Services" },
                separator,
                { K::Hide, "Hide " + name },
                { K::HideOthers, "Hide Others" },
                separator,
                { K::Quit, "Quit " + name },
            } },
        { "File", { { K::CloseWindow, "C&lose Window" } } },
        { "Edit",
            {
                { K::Undo, "Undo" },
                { K::Redo, "Redo" },
                separator,
                { K::Cut, "Cu&t" },
                { K::Copy, "&Copy" },
                { K::Paste, "&Paste" },
                { K::SelectAll, "Select &All" },
            } },
        { "View", { { K::ToggleFullScreen, "Toggle Full Screen" } } },
        { "Window",
            {
                { K::Minimize, "&Minimize" },
                { K::Zoom, "Zoom" },
                separator,
                { K::CloseWindow, "C&lose Window" },
            } },
        { "Help", {} },
    };
}

std::string display_label(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out.push_back(text[i]);
            continue;
        }
        // A single & is dropped, one at the end included, while && yields one &. Example: "C&lose
        // Window" displays as "Close Window".
        if (i + 1 < text.size() && text[i + 1] == '&') {
            out.push_back('&');
            ++i;
        }
    }
    return out;
}

std::string gtk_mnemonic_label(std::string_view text)
{
    std::string out;
    bool marked = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '_') {
            // A literal underscore is doubled, since GTK reads a single one as the mnemonic
            // marker.
            out += "__";
        } else if (c != '&') {
            out.push_back(c);
        } else if (i + 1 < text.size() && text[i + 1] == '&') {
            out.push_back('&');
            ++i;
        } else if (!marked && i + 1 < text.size()) {
            // GTK takes the first marker only; later ones are dropped as the
            // display rule drops them.
            out.push_back('_');
            marked = true;
        }
    }
    return out;
}

} // namespace platform
