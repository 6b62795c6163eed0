#include "window_theme.h"

#include <cstdlib>
#include <string_view>

namespace platform::gtk {

static bool ends_with_ignoring_case(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size())
        return false;
    return !g_ascii_strncasecmp(text.data() + text.size() - suffix.size(), suffix.data(), suffix.size());
}

// GTK_THEME is "name" or "name:variant" and overrides the settings, as GTK
// itself reads it. Dark themes are the dark variant or named so ("Adwaita-dark").
static bool names_dark_theme(std::string_view name)
{
    size_t colon = name.find(':');
    if (colon != std::string_view::npos)
        return ends_with_ignoring_case(name.substr(colon), ":dark") || ends_with_ignoring_case(name.substr(0, colon), "-dark");
    return ends_with_ignoring_case(name, "-dark");
}

Theme theme_of(GtkWidget* widget)
{
    if (const char* forced = std::getenv("GTK_THEME"); forced && *forced)
        return names_dark_theme(forced) ? Theme::Dark : Theme::Light;
    GtkSettings* settings = gtk_widget_get_settings(widget);
    if (!settings)
        return Theme::Light;
    gboolean prefer_dark = FALSE;
    gchar* name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
    bool dark = prefer_dark || (name && names_dark_theme(name));
    g_free(name);
    return dark ? Theme::Dark : Theme::Light;
}

} // namespace platform::gtk
