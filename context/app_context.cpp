#include "vornik/context.h"

#include "context_failure.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vornik {

void context_failure(std::string_view message)
{
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::abort();
}

namespace {

constexpr uint32_t WINDOW_ICON_SIDE = 32;

platform::AppSettings app_settings()
{
    platform::AppSettings settings;
    settings.identity.display_name = std::string(PRODUCT_NAME);
    settings.identity.version_text = std::string(PRODUCT_VERSION);
    settings.identity.bundle_id = std::string(BUNDLE_ID);

    // The shell creates both windows and the tray itself; local pages get no
    // policy header, no extra headers, no disk-file scheme and no global API
    // object. Transparent web views need the private window interface.
    settings.freeze_object_prototype = false;
    settings.asset_scheme_enabled = false;
    settings.tray_definition = false;
    settings.private_window_api = true;
    settings.global_api_object = false;
    settings.page_isolation = false;
    settings.linux_app_id_switch = false;
    settings.disable_csp_rewriting = false;
    settings.local_files_dir = "../src";

    platform::PackagingSettings& packaging = settings.packaging;
    packaging.active = true;
    packaging.create_updater_artifacts = false;
    packaging.icon_files = { "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico" };
    packaging.macos.minimum_system_version = "10.13";
    packaging.macos.hardened_runtime = true;
    packaging.macos.dmg_window_width = 660;
    packaging.macos.dmg_window_height = 400;
    packaging.macos.dmg_app_x = 180;
    packaging.macos.dmg_app_y = 170;
    packaging.macos.dmg_applications_link_x = 480;
    packaging.macos.dmg_applications_link_y = 170;
    packaging.ios_minimum_system_version = "15.0";
    packaging.android_min_sdk_version = 24;
    packaging.android_auto_increment_version_code = false;
    packaging.windows_webview_install_mode = "download-bootstrapper, silent";
    // Built as a string first: GCC 12 misreads a one-letter literal copied in
    // place as overlapping (-Wrestrict) in optimised builds.
    packaging.linux_rpm_release = std::string("1");
    return settings;
}

platform::PackageIdentity package_identity()
{
    platform::PackageIdentity package;
    package.package_name = std::string(PRODUCT_NAME);
    auto version = platform::AppVersion::parse(std::string(PRODUCT_VERSION));
    if (!version)
        context_failure("the version text does not parse: " + std::string(PRODUCT_VERSION));
    package.package_version = std::move(*version);
    package.author_list = "";
    package.summary = "Vornik desktop (light)";
    package.package_id = "vornik-desktop";
    return package;
}

platform::WindowIcon window_icon()
{
    if (embedded::window_icon_rgba_size != WINDOW_ICON_SIDE * WINDOW_ICON_SIDE * 4)
        context_failure("the window icon is not 32 x 32 RGBA pixels");
    // The pixels stay in the program's constant data; the icon refers to them.
    return platform::WindowIcon {
        std::span<const uint8_t>(embedded::window_icon_rgba, embedded::window_icon_rgba_size),
        WINDOW_ICON_SIDE,
        WINDOW_ICON_SIDE,
    };
}

} // namespace

platform::AppContext build_app_context(std::unique_ptr<platform::AssetProvider> asset_table)
{
    platform::AppContext context;
    context.settings = app_settings();
    context.asset_table = std::move(asset_table);
    context.package = package_identity();
    context.access_control = build_access_control();
    context.window_icon = window_icon();
    return context;
}

} // namespace vornik
