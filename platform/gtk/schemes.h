// The URL schemes the backend registers with the web engine.
#pragma once

#include <string_view>

namespace platform::gtk {

// Local content: the application's embedded pages.
inline constexpr const char* local_content_scheme = "app";
inline constexpr std::string_view local_content_origin = "app://localhost";

// The page bridge: pages POST native command calls to
// app-bridge://localhost/<command>.
inline constexpr const char* page_bridge_scheme = "app-bridge";

} // namespace platform::gtk
