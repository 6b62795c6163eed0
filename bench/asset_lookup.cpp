// The local-content scheme decodes the splash page on every request, with no
// cache: what one lookup and one whole answer cost.
#include "platform/local_scheme.h"
#include "web/asset_table.h"

#include <benchmark/benchmark.h>

namespace {

void splashPageLookup(benchmark::State& state)
{
    auto table = vornik::make_embedded_asset_table();
    size_t bytes = 0;
    for (auto _ : state) {
        auto page = table.lookup("/index.html");
        bytes = page->size();
        benchmark::DoNotOptimize(page);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(splashPageLookup);

void missingKeyLookup(benchmark::State& state)
{
    auto table = vornik::make_embedded_asset_table();
    for (auto _ : state)
        benchmark::DoNotOptimize(table.lookup("/missing.css"));
}
BENCHMARK(missingKeyLookup);

void localRequestAnswer(benchmark::State& state)
{
    auto table = vornik::make_embedded_asset_table();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::serve_local_request("app://localhost/index.html", table, "app", "app://localhost"));
}
BENCHMARK(localRequestAnswer);

} // namespace
