/*
 * Tests the default menu model and its two label renderings. Item texts mark a mnemonic with '&'
 * and write a literal '&' as "&&". display_label drops the markers, and gtk_mnemonic_label turns
 * them into GTK's '_' form, doubling literal underscores. shown() turns each menu into one line so
 * whole menus compare at once.
 */
#include "platform/facilities/menu_model.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Each menu as "Title: item | item | - | item", with the labels as shown.
std::vector<std::string> shown(const std::vector<MenuModelMenu>& menus)
{
    std::vector<std::string> lines;
    for (const auto& menu : menus) {
        std::string line = display_label(menu.title) + ":";
        for (size_t i = 0; i < menu.items.size(); ++i) {
            // The first item follows ':' after one space and later ones follow " | ", so a menu
            // with no items shows as "Help:".
            line += i ? " | " : " ";
            line += menu.items[i].kind == MenuItemKind::Separator ? "-" : display_label(menu.items[i].text);
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(DefaultMenu, MenusAndItemsInOrder)
{
    EXPECT_EQ(shown(default_menu_model("Vornik")), (std::vector<std::string> {
                                                       "Vornik: About Vornik | - | Services | - | Hide Vornik | Hide Others | - | Quit Vornik",
                                                       "File: Close Window",
                                                       "Edit: Undo | Redo | - | Cut | Copy | Paste | Select All",
                                                       "View: Toggle Full Screen",
                                                       "Window: Minimize | Zoom | - | Close Window",
                                                       "Help:",
                                                   }));
}

TEST(DefaultMenu, TextsCarryTheirMarkers)
{
    auto menus = default_menu_model("Vornik");
    std::vector<std::string> texts;
    std::vector<MenuItemKind> kinds;
    for (const auto& menu : menus) {
        for (const auto& item : menu.items) {
            texts.push_back(item.text);
            kinds.push_back(item.kind);
        }
    }
    using K = MenuItemKind;
    // Separators have empty text. "C&lose Window" appears in both the File and Window menus with
    // the same kind.
    EXPECT_EQ(texts, (std::vector<std::string> { "About Vornik", "", "Services", "", "Hide Vornik", "Hide Others", "", "Quit Vornik", "C&lose Window", "Undo", "Redo", "", "Cu&t", "&Copy", "&Paste", "Select &All", "Toggle Full Screen", "&Minimize", "Zoom", "", "C&lose Window" }));
    EXPECT_EQ(kinds, (std::vector<K> { K::About, K::Separator, K::Services, K::Separator, K::Hide, K::HideOthers, K::Separator, K::Quit, K::CloseWindow, K::Undo, K::Redo, K::Separator, K::Cut, K::Copy, K::Paste, K::SelectAll, K::ToggleFullScreen, K::Minimize, K::Zoom, K::Separator, K::CloseWindow }));
}

TEST(DefaultMenu, NameShowsUnchanged)
{
    // The app name's '&' is doubled in the item text so it shows literally. In GTK form the '_' is
    // doubled and the "&&" becomes '&', giving "Quit R&D__Tool".
    auto menus = default_menu_model("R&D_Tool");
    EXPECT_EQ(menus[0].items[0].text, "About R&&D_Tool");
    EXPECT_EQ(display_label(menus[0].items[0].text), "About R&D_Tool");
    EXPECT_EQ(display_label(menus[0].title), "R&D_Tool");
    EXPECT_EQ(gtk_mnemonic_label(menus[0].items[7].text), "Quit R&D__Tool");
}

// "&&&x" reads as a literal '&' followed by a marked x. Only the first marker becomes a GTK
// mnemonic ("&a &b" gives "_a b"), and a lone trailing '&' is dropped.
TEST(DefaultMenu, LabelRules)
{
    struct Case {
        std::string text;
        std::string display;
        std::string gtk;
    };
    for (const auto& c : std::vector<Case> {
             { "C&lose Window", "Close Window", "C_lose Window" },
             { "Select &All", "Select All", "Select _All" },
             { "A&&B", "A&B", "A&B" },
             { "&&&x", "&x", "&_x" },
             { "a_b &c", "a_b c", "a__b _c" },
             { "&a &b", "a b", "_a b" },
             { "end&", "end", "end" },
             { "", "", "" },
         }) {
        EXPECT_EQ(display_label(c.text), c.display) << c.text;
        EXPECT_EQ(gtk_mnemonic_label(c.text), c.gtk) << c.text;
    }
}

} // namespace
