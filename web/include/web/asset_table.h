// The program's embedded files as the asset table the local-content scheme
// serves from.
#pragma once

#include "platform/assets.h"

namespace vornik {

// The table over the program's constant data: one entry, "/index.html", the
// splash page as one Brotli stream. Making it copies no file data.
platform::EmbeddedAssetTable make_embedded_asset_table();

} // namespace vornik
