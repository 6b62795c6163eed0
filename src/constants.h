// The shell's compiled-in names: the home host, the local-content scheme and
// the hosts of the sign-in providers that the main window may show.
#pragma once

#include <array>
#include <string_view>

#ifndef VORNIK_HOME_HOST
#error "VORNIK_HOME_HOST must be defined by the build"
#endif

namespace vornik {

// The one web host of the application, from the build configuration.
inline constexpr std::string_view HOME_HOST = VORNIK_HOME_HOST;

// The platform's local-content scheme, and the host it gives local content
// when that content is reached over http or https instead.
inline constexpr std::string_view LOCAL_SCHEME = "app";
inline constexpr std::string_view LOCAL_ASSET_HOST = "app.localhost";

// Sign-in and content hosts that the main window shows during a Google or
// YouTube sign-in. Each one is also covered by is_google_host(); the table
// is the fast path for the hosts that actually come up.
inline constexpr std::array<std::string_view, 7> GOOGLE_SIGN_IN_HOSTS {
    "accounts.google.com",
    "accounts.youtube.com",
    "oauth2.googleapis.com",
    "apis.google.com",
    "content.googleapis.com",
    "docs.google.com",
    "drive.google.com",
};

inline constexpr std::string_view GOOGLE_NAME_LABEL = "google";
inline constexpr std::string_view GOOGLE_DOMAIN = "google.com";
inline constexpr std::string_view GOOGLE_API_DOMAIN = "googleapis.com";
inline constexpr std::string_view GOOGLE_STATIC_DOMAIN = "gstatic.com";
inline constexpr std::string_view GOOGLE_USER_CONTENT_DOMAIN = "googleusercontent.com";
inline constexpr std::string_view YOUTUBE_DOMAIN = "youtube.com";

// Window labels.
inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";
inline constexpr std::string_view BUDDY_WINDOW_LABEL = "buddy";

// Flag names.
inline constexpr std::string_view TUMO_OFF_FLAG = "tumo-off";
inline constexpr std::string_view AUTOSTART_INIT_FLAG = "autostart-init";

} // namespace vornik
