// The application context of Vornik: identity, configuration values, window
// icon, and the access-control tables that say which native commands each
// page may call. Built once at start-up from constants of the program.
#pragma once

#include "platform/acl.h"
#include "platform/assets.h"
#include "platform/context.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace vornik {

namespace embedded {
// The window icon: 32 x 32 pixels, RGBA with straight alpha, row by row.
extern const unsigned char window_icon_rgba[];
extern const std::size_t window_icon_rgba_size;
} // namespace embedded

inline constexpr std::string_view PRODUCT_NAME { "Vornik" };
inline constexpr std::string_view PRODUCT_VERSION { "2.2.0" };
inline constexpr std::string_view BUNDLE_ID { "com.veruzeze.desktop" };

// Builds the whole context and moves the asset table into it. Any failure
// (a pattern that does not compile, a version that does not parse) ends the
// process with a message on standard error.
platform::AppContext build_app_context(std::unique_ptr<platform::AssetProvider> asset_table);

// The parts, for the context's own tests.
platform::PermissionCatalog build_permission_catalog();
// `main-defaults` and `window-control`, in this order.
std::vector<platform::CapabilityGrant> capabilities();
// The catalogue, and the command grants expanded from the capabilities.
platform::AccessControlTables build_access_control();

} // namespace vornik
