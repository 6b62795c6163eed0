// The allow-list decides every navigation of every frame, so it must stay a
// handful of byte comparisons: this measures the time per decision and
// counts heap allocations made while deciding (expected: none).
#include "constants.h"
#include "navigation_rules.h"

#include "platform/url.h"

#include "allocation_counter.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<platform::Url> sample_urls()
{
    std::string home(vornik::HOME_HOST);
    std::vector<std::string> texts {
        // allowed
        "https://" + home + "/login",
        "https://app." + home + "/projects?tab=2",
        "about:blank",
        "data:text/html,x",
        "app://localhost/index.html",
        "https://accounts.google.com/o/oauth2/v2/auth",
        "https://www.google.co.uk/",
        "https://fonts.gstatic.com/s/font.woff2",
        "https://m.youtube.com/watch?v=1",
        // refused
        "https://example.org/",
        "https://evil" + home + "/",
        "https://googleapis.com/",
        "https://notgoogle.com/",
        "mailto:someone@example.org",
        "file:///etc/passwd",
        "http://127.0.0.1:8080/",
    };
    std::vector<platform::Url> urls;
    for (auto& text : texts)
        urls.push_back(*platform::Url::parse(text));
    return urls;
}

void BM_is_allowed_url(benchmark::State& state)
{
    auto urls = sample_urls();
    size_t decisions = 0;
    size_t allowed = 0;
    size_t allocations_before = bench::allocations();
    for (auto _ : state) {
        for (auto& url : urls) {
            bool result = vornik::is_allowed_url(url);
            benchmark::DoNotOptimize(result);
            allowed += result;
        }
        decisions += urls.size();
    }
    size_t allocations = bench::allocations() - allocations_before;
    state.counters["allocs_per_decision"] = decisions ? static_cast<double>(allocations) / decisions : 0;
    state.counters["allowed_share"] = decisions ? static_cast<double>(allowed) / decisions : 0;
    state.counters["ns_per_decision"] = benchmark::Counter(static_cast<double>(decisions), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(decisions));
}
BENCHMARK(BM_is_allowed_url);

} // namespace
