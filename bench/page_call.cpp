// The page bridge runs the page-call check before every native command a page
// calls, on the tables that the application context holds. This measures one
// decision for the three kinds of answer the bridge sees most: a local page
// calling a platform command, the home host calling a window command, and a
// call that no grant admits. Allocations per decision are counted too: the
// check copies the matching grants into its answer. And what building those
// tables costs, once per launch.
#include "vornik/context.h"
#include "web/asset_table.h"

#include "platform/page_call.h"

#include "allocation_counter.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace {

const platform::AppContext& context()
{
    static const platform::AppContext built = vornik::build_app_context(
        std::make_unique<platform::EmbeddedAssetTable>(vornik::make_embedded_asset_table()));
    return built;
}

// The platform as the GTK backend's page bridge describes it: the local
// content origin and the components with the commands it provides.
const platform::PageCallEnvironment& environment()
{
    static const platform::PageCallEnvironment described = [] {
        platform::PageCallEnvironment environment;
        environment.local_scheme = "app";
        environment.local_host = "localhost";
        for (const char* component : { "app", "autostart", "event", "image", "menu", "opener", "path", "resources", "tray", "webview", "window", "window-state" })
            environment.components[component];
        environment.components["app"] = { "identifier", "name", "toolkit_version", "version" };
        environment.components["window"] = {
            "get_all_windows", "inner_position", "inner_size", "is_decorated", "is_focused", "is_fullscreen", "is_maximized",
            "is_minimized", "is_resizable", "is_visible", "outer_position", "outer_size", "scale_factor", "set_focus",
            "set_ignore_cursor_events", "show", "start_dragging", "title", "unminimize",
        };
        return environment;
    }();
    return described;
}

// The caller's origin is read from the engine's Origin header on every call,
// so its parsing is part of the decision.
void checkCall(benchmark::State& state, std::string_view identifier, std::string_view window, std::string_view origin, bool expect_allowed)
{
    const auto& tables = context().access_control;
    const auto& described = environment();
    {
        platform::PageCall call { identifier, window, window, platform::caller_from_origin(origin) };
        auto verdict = platform::check_page_call(tables, described, call);
        if (static_cast<bool>(verdict) != expect_allowed) {
            state.SkipWithError(verdict ? "allowed, expected a refusal" : verdict.error().message.c_str());
            return;
        }
    }
    size_t allocations_before = bench::allocations();
    for (auto _ : state) {
        platform::PageCall call { identifier, window, window, platform::caller_from_origin(origin) };
        auto verdict = platform::check_page_call(tables, described, call);
        benchmark::DoNotOptimize(verdict);
    }
    size_t allocations = bench::allocations() - allocations_before;
    state.counters["allocs/call"] = benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

// The home host's origin, as the tables' remote grant names it
// ("https://HOST/*"): the benchmark follows whatever host the build sets.
std::string home_origin()
{
    for (const auto& grant : context().access_control.command_grants.at("plugin:window|show")) {
        if (const auto* remote = std::get_if<platform::RemoteOrigin>(&grant.origin)) {
            std::string_view text = remote->pattern_text;
            return std::string(text.substr(0, text.rfind('/')));
        }
    }
    return "https://no-remote-grant.invalid";
}

void allowedLocalCall(benchmark::State& state)
{
    checkCall(state, "plugin:app|version", "main", "app://localhost", true);
}
BENCHMARK(allowedLocalCall);

void allowedRemoteCall(benchmark::State& state)
{
    checkCall(state, "plugin:window|show", "buddy", home_origin(), true);
}
BENCHMARK(allowedRemoteCall);

void refusedCall(benchmark::State& state)
{
    checkCall(state, "plugin:app|version", "main", home_origin(), false);
}
BENCHMARK(refusedCall);

// Every launch builds the whole context before the single-instance check,
// the second launch included: this is its share of a hand-over.
void buildAppContext(benchmark::State& state)
{
    size_t allocations_before = bench::allocations();
    for (auto _ : state) {
        auto built = vornik::build_app_context(std::make_unique<platform::EmbeddedAssetTable>(vornik::make_embedded_asset_table()));
        benchmark::DoNotOptimize(built);
    }
    size_t allocations = bench::allocations() - allocations_before;
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(buildAppContext)->Unit(benchmark::kMicrosecond);

} // namespace
