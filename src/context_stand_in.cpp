// STAND-IN, built only while the context library is missing from the tree:
// the minimal context the shell can run with, the identity and the asset
// table. Remove once the context library lands.
#include "app_context.h"

namespace vornik {

platform::AppContext build_app_context(std::unique_ptr<platform::AssetProvider> asset_table)
{
    platform::AppContext context;
    context.settings.identity.display_name = "Vornik";
    context.settings.identity.version_text = "2.2.0";
    context.settings.identity.bundle_id = "com.veruzeze.desktop";
    context.package.package_name = "Vornik";
    context.package.package_version = { 2, 2, 0, { }, { } };
    context.asset_table = std::move(asset_table);
    return context;
}

} // namespace vornik
