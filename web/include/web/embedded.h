// The web sources carried inside the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vornik::embedded {
extern const unsigned char index_html_br[];
extern const std::size_t index_html_br_size;
extern const unsigned char page_script_template[];
extern const std::size_t page_script_template_size;
extern const unsigned char desktop_css[];
extern const std::size_t desktop_css_size;
} // namespace vornik::embedded

namespace vornik::web {

// The splash page as one Brotli stream.
inline std::span<const uint8_t> index_html_brotli()
{
    return { embedded::index_html_br, embedded::index_html_br_size };
}

// The page-script template, with its two slots.
inline std::string_view page_script_template()
{
    return { reinterpret_cast<const char*>(embedded::page_script_template), embedded::page_script_template_size };
}

// The desktop style sheet.
inline std::string_view desktop_css()
{
    return { reinterpret_cast<const char*>(embedded::desktop_css), embedded::desktop_css_size };
}

} // namespace vornik::web
