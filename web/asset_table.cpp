#include "web/asset_table.h"

#include "web/embedded.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace vornik {

namespace {

// With one entry and the single displacement pair (0, 0), every key lands on
// that entry whatever the hash, so the key's value only has to be fixed.
constexpr uint64_t assetHashKey = 0x766f726e696b0001;

constexpr std::array<std::pair<uint32_t, uint32_t>, 1> assetDisplacements { { { 0, 0 } } };

} // namespace

platform::EmbeddedAssetTable make_embedded_asset_table()
{
    static const std::array<platform::EmbeddedAsset, 1> entries { {
        { "/index.html", web::index_html_brotli() },
    } };
    return platform::EmbeddedAssetTable(assetHashKey, assetDisplacements, entries, { },
        platform::CspHashMap { assetHashKey, { }, { } });
}

} // namespace vornik
