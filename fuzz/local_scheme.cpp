// Feeds arbitrary request URLs to the local-content scheme's mapping over a
// one-page table: every request gets the page or the status 500 text.
#include "platform/assets.h"
#include "platform/local_scheme.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// Serves one uncompressed page under "/index.html".
class OnePage final : public platform::AssetProvider {
public:
    std::optional<std::vector<uint8_t>> lookup(std::string_view key) const override
    {
        if (key != "/index.html")
            return std::nullopt;
        std::string_view page = "<!doctype html><p>page</p>";
        return std::vector<uint8_t>(page.begin(), page.end());
    }
    void iterate(const std::function<void(std::string_view, std::span<const uint8_t>)>&) const override { }
    std::vector<std::string_view> csp_hashes_for_page(std::string_view) const override { return {}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const OnePage assets;
    std::string_view url(reinterpret_cast<const char*>(data), size);
    auto response = platform::serve_local_request(url, assets, "app", "app://localhost");
    if (response.status != 200 && response.status != 500)
        std::abort();
    if (response.status == 200 && response.body.empty())
        std::abort();
    (void)platform::content_type_for(url, std::span<const uint8_t>(data, size));
    return 0;
}
