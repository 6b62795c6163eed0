// The application context: the compiled-in description of an application
// from which the platform is built. The application fills it once; the
// platform owns it afterwards and only reads it.
#pragma once

#include "platform/acl.h"
#include "platform/assets.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

struct AppIdentity {
    std::string display_name;
    std::string version_text;
    std::string bundle_id;
    std::optional<std::string> schema;
    std::optional<std::string> executable_name;
};

// Semantic Versioning 2.0.0.
struct AppVersion {
    uint64_t major { 0 };
    uint64_t minor { 0 };
    uint64_t patch { 0 };
    // Under Semantic Versioning, a pre-release ranks below the same version without one, so
    // 1.0.0-alpha is less than 1.0.0.
    std::string pre_release;
    std::string build_metadata;

    static std::optional<AppVersion> parse(std::string_view);
    std::string to_string() const;
    // Precedence: build metadata plays no part.
    friend int compare(const AppVersion&, const AppVersion&);
    // This is defined through compare, so versions that differ only in build metadata are
    // equivalent: for 1.0.0+a and 1.0.0+b, neither is less than the other.
    friend bool operator<(const AppVersion& a, const AppVersion& b) { return compare(a, b) < 0; }
};

// The pixels are viewed, not owned, so the bytes must outlive the icon. Straight RGBA takes four
// bytes per pixel, so a 32 by 32 icon spans 4096 bytes.
struct WindowIcon {
    std::span<const uint8_t> rgba_pixels; // straight alpha, row by row
    uint32_t width { 0 };
    uint32_t height { 0 };
};

struct PackageIdentity {
    std::string package_name;
    AppVersion package_version;
    // These three views do not own their text, which must outlive the identity. The name and
    // version are owned copies.
    std::string_view author_list;
    std::string_view summary;
    std::string_view package_id;
};

struct MacOsPackaging {
    std::string minimum_system_version;
    bool hardened_runtime { true };
    uint32_t dmg_window_width { 0 }, dmg_window_height { 0 };
    int32_t dmg_app_x { 0 }, dmg_app_y { 0 };
    int32_t dmg_applications_link_x { 0 }, dmg_applications_link_y { 0 };
};

struct PackagingSettings {
    bool active { false };
    bool create_updater_artifacts { false };
    std::vector<std::string> icon_files;
    std::optional<std::string> publisher;
    std::optional<std::string> copyright;
    MacOsPackaging macos;
    std::string ios_minimum_system_version;
    uint32_t android_min_sdk_version { 0 };
    bool android_auto_increment_version_code { false };
    std::string windows_webview_install_mode; // "download-bootstrapper, silent"
    std::string linux_rpm_release;
};

struct AppSettings {
    AppIdentity identity;
    // Window and page settings.
    std::vector<std::string> window_definitions;
    std::optional<std::string> content_security_policy;
    std::optional<std::string> dev_content_security_policy;
    bool freeze_object_prototype { false };
    bool asset_scheme_enabled { false };
    std::vector<std::string> asset_scheme_scope;
    std::optional<std::map<std::string, std::string>> response_headers;
    bool tray_definition { false };
    bool private_window_api { false };
    bool global_api_object { false };
    bool page_isolation { false };
    bool linux_app_id_switch { false };
    bool disable_csp_rewriting { false };
    std::string local_files_dir;
    PackagingSettings packaging;
    std::map<std::string, std::string> component_settings; // facility name to JSON
};

struct AppContext {
    AppSettings settings;
    // Held through unique_ptr, which makes AppContext move-only, so it must be moved into
    // AppBuilder::build, which takes it by value.
    std::unique_ptr<AssetProvider> asset_table;
    std::optional<WindowIcon> window_icon;
    std::optional<std::vector<uint8_t>> app_icon;
    std::optional<WindowIcon> tray_image;
    PackageIdentity package;
    AccessControlTables access_control;
    std::optional<std::vector<std::string>> page_api_scripts;
};

} // namespace platform
