#include "app_context.h"
#include "fatal.h"

#include <gtest/gtest.h>
#include <pthread.h>

namespace vornik {
namespace {

TEST(StartUpThread, RunsTheBodyOnAThreadWithAnEightMebibyteStack)
{
    pthread_t caller = pthread_self();
    size_t stack_size = 0;
    bool other_thread = false;
    run_on_start_up_thread([&] {
        other_thread = !pthread_equal(caller, pthread_self());
        pthread_attr_t attributes;
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
        pthread_attr_getstacksize(&attributes, &stack_size);
        pthread_attr_destroy(&attributes);
    });
    EXPECT_TRUE(other_thread);
    EXPECT_GE(stack_size, START_UP_THREAD_STACK_SIZE);
    EXPECT_EQ(START_UP_THREAD_STACK_SIZE, 8388608u);
}

// An asset table that only tells whether it arrived.
class MarkerAssets final : public platform::AssetProvider {
public:
    std::optional<std::vector<uint8_t>> lookup(std::string_view) const override { return std::nullopt; }
    void iterate(const std::function<void(std::string_view, std::span<const uint8_t>)>&) const override { }
    std::vector<std::string_view> csp_hashes_for_page(std::string_view) const override { return { }; }
};

TEST(StartUpThread, TheContextHoldsTheAssetTable)
{
    auto table = std::make_unique<MarkerAssets>();
    auto* expected = table.get();
    auto context = load_app_context(std::move(table));
    EXPECT_EQ(context.asset_table.get(), expected);
    EXPECT_EQ(context.settings.identity.bundle_id, "com.veruzeze.desktop");
}

TEST(FatalStopDeathTest, MessageThenAbnormalEnd)
{
    EXPECT_DEATH(stop_with_message("error while running Vornik", "no display"), "^error while running Vornik: no display\n$");
    EXPECT_DEATH(stop_with_message("buddy url"), "^buddy url\n$");
}

} // namespace
} // namespace vornik
