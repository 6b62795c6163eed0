// The script injected into every main-frame document of the main window,
// assembled from its template, the home host and the desktop style sheet.
#pragma once

#include <string>
#include <string_view>

namespace vornik {

// The template's slots, written literally in web/page-script.js.
inline constexpr std::string_view HOME_HOST_SLOT = "{{HOME_HOST}}";
inline constexpr std::string_view ZQ_CSS_SLOT = "{{ZQ_CSS}}";

// Fills every HOME_HOST_SLOT with `home_host` as it stands and every
// ZQ_CSS_SLOT with `css` as a JSON string literal; an empty literal ("")
// when the style sheet cannot be encoded, so the script still runs. Text
// that is filled in is never searched for slots again.
std::string assemble_page_script(std::string_view script_template, std::string_view home_host, std::string_view css);

// The page script for this build.
std::string page_script();

} // namespace vornik
