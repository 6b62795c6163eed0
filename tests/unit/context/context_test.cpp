// The context record: identity, package, icon and the values the platform
// reads.
#include "vornik/context.h"

#include <gtest/gtest.h>

namespace {

// A stand-in asset table: only its identity matters here, to see that the
// context takes ownership of the very object it was given.
class EmptyAssets final : public platform::AssetProvider {
public:
    // Every lookup misses and iteration yields nothing, so no test here can read asset bytes
    // through the context.
    std::optional<std::vector<uint8_t>> lookup(std::string_view) const override { return std::nullopt; }
    void iterate(const std::function<void(std::string_view, std::span<const uint8_t>)>&) const override { }
    std::vector<std::string_view> csp_hashes_for_page(std::string_view) const override { return { }; }
};

// One context is built per suite, in `SetUpTestSuite`, and deleted in `TearDownTestSuite`; each
// test reads it through `context()`.
class AppContextTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto assets = std::make_unique<EmptyAssets>();
        // The raw pointer is taken before the move empties `assets`, so
        // `TakesOwnershipOfTheAssetTable` can compare it against what the context holds.
        s_assets = assets.get();
        s_context = new platform::AppContext(vornik::build_app_context(std::move(assets)));
    }
    static void TearDownTestSuite()
    {
        delete s_context;
        // Reset so nothing can reach the deleted object through the stale pointer.
        s_context = nullptr;
    }
    static const platform::AppContext& context() { return *s_context; }

    static platform::AppContext* s_context;
    static const platform::AssetProvider* s_assets;
};

platform::AppContext* AppContextTest::s_context = nullptr;
const platform::AssetProvider* AppContextTest::s_assets = nullptr;

TEST_F(AppContextTest, IdentityTextsAreExact)
{
    const auto& identity = context().settings.identity;
    EXPECT_EQ(identity.display_name, "Vornik");
    EXPECT_EQ(identity.version_text, "2.2.0");
    EXPECT_EQ(identity.bundle_id, "com.veruzeze.desktop");
    // The lengths, 6 and 20 bytes, are pinned as well as the texts, so no trailing bytes pass
    // unnoticed.
    EXPECT_EQ(identity.display_name.size(), 6u);
    EXPECT_EQ(identity.bundle_id.size(), 20u);
    EXPECT_FALSE(identity.schema);
    EXPECT_FALSE(identity.executable_name);
}

TEST_F(AppContextTest, PackageIdentity)
{
    const auto& package = context().package;
    EXPECT_EQ(package.package_name, context().settings.identity.display_name);
    // Equal text but different storage: the package name does not alias the identity's buffer.
    EXPECT_NE(package.package_name.data(), context().settings.identity.display_name.data()) << "an owned copy of its own";
    EXPECT_EQ(package.package_version.major, 2u);
    EXPECT_EQ(package.package_version.minor, 2u);
    EXPECT_EQ(package.package_version.patch, 0u);
    EXPECT_EQ(package.package_version.pre_release, "");
    EXPECT_EQ(package.package_version.build_metadata, "");
    EXPECT_EQ(package.package_version.to_string(), "2.2.0");
    EXPECT_EQ(package.author_list, "");
    EXPECT_EQ(package.summary, "Vornik desktop (light)");
    EXPECT_EQ(package.package_id, "vornik-desktop");
}

// Pre-releases order before 2.2.0, 2.2.1 orders after it, and build metadata is ignored, so
// "2.2.0+build.7" compares equal.
TEST_F(AppContextTest, PackageVersionOrdersAfterItsPreReleasesAndBeforeTheNextPatch)
{
    const auto& version = context().package.package_version;
    EXPECT_LT(*platform::AppVersion::parse("2.2.0-rc.1"), version);
    EXPECT_LT(*platform::AppVersion::parse("2.2.0-alpha"), version);
    EXPECT_LT(version, *platform::AppVersion::parse("2.2.1"));
    EXPECT_EQ(compare(version, *platform::AppVersion::parse("2.2.0+build.7")), 0);
}

TEST_F(AppContextTest, WindowIconRefersToTheConstantPixels)
{
    ASSERT_TRUE(context().window_icon);
    const auto& icon = *context().window_icon;
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    // 32 × 32 pixels at 4 bytes each is 4096 bytes.
    EXPECT_EQ(icon.rgba_pixels.size(), 4096u);
    // Same address as the embedded array, so the icon refers to the constant pixels without
    // copying them.
    EXPECT_EQ(icon.rgba_pixels.data(), vornik::embedded::window_icon_rgba);
    EXPECT_EQ(vornik::embedded::window_icon_rgba_size, 4096u);
}

TEST_F(AppContextTest, AbsentAndOffValues)
{
    const auto& settings = context().settings;
    EXPECT_FALSE(context().app_icon);
    EXPECT_FALSE(context().tray_image);
    EXPECT_FALSE(context().page_api_scripts);
    EXPECT_TRUE(settings.window_definitions.empty());
    EXPECT_FALSE(settings.content_security_policy);
    EXPECT_FALSE(settings.dev_content_security_policy);
    EXPECT_FALSE(settings.freeze_object_prototype);
    EXPECT_FALSE(settings.asset_scheme_enabled);
    EXPECT_TRUE(settings.asset_scheme_scope.empty());
    EXPECT_FALSE(settings.response_headers);
    EXPECT_FALSE(settings.tray_definition);
    EXPECT_TRUE(settings.private_window_api);
    EXPECT_FALSE(settings.global_api_object);
    EXPECT_FALSE(settings.page_isolation);
    EXPECT_FALSE(settings.linux_app_id_switch);
    EXPECT_FALSE(settings.disable_csp_rewriting);
    // A relative directory, kept as given.
    EXPECT_EQ(settings.local_files_dir, "../src");
    EXPECT_TRUE(settings.component_settings.empty());
}

TEST_F(AppContextTest, PackagingValues)
{
    const auto& packaging = context().settings.packaging;
    EXPECT_TRUE(packaging.active);
    EXPECT_FALSE(packaging.create_updater_artifacts);
    EXPECT_EQ(packaging.icon_files, (std::vector<std::string> { "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico" }));
    EXPECT_FALSE(packaging.publisher) << "the About panel shows no author line";
    EXPECT_FALSE(packaging.copyright) << "the About panel shows no copyright line";
    EXPECT_EQ(packaging.macos.minimum_system_version, "10.13");
    EXPECT_TRUE(packaging.macos.hardened_runtime);
    EXPECT_EQ(packaging.macos.dmg_window_width, 660u);
    EXPECT_EQ(packaging.macos.dmg_window_height, 400u);
    EXPECT_EQ(packaging.macos.dmg_app_x, 180);
    EXPECT_EQ(packaging.macos.dmg_app_y, 170);
    EXPECT_EQ(packaging.macos.dmg_applications_link_x, 480);
    EXPECT_EQ(packaging.macos.dmg_applications_link_y, 170);
    EXPECT_EQ(packaging.ios_minimum_system_version, "15.0");
    EXPECT_EQ(packaging.android_min_sdk_version, 24u);
    EXPECT_FALSE(packaging.android_auto_increment_version_code);
    EXPECT_EQ(packaging.linux_rpm_release, "1");
}

TEST_F(AppContextTest, TakesOwnershipOfTheAssetTable)
{
    // The very object handed to `build_app_context` is the one the context keeps.
    EXPECT_EQ(context().asset_table.get(), s_assets);
}

TEST_F(AppContextTest, AccessControlTablesAreFilled)
{
    const auto& tables = context().access_control;
    // The 102 grants match the count checked key by key in the command grants tests.
    EXPECT_EQ(tables.permission_catalog.size(), 13u);
    EXPECT_EQ(tables.command_grants.size(), 102u);
    EXPECT_TRUE(tables.command_denials.empty());
    EXPECT_TRUE(tables.grant_scopes.by_ref.empty());
    EXPECT_FALSE(tables.app_commands_gated);
}

} // namespace
