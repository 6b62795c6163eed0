/*
 * Builds the companion page address by joining https, the host, a fixed path and an optional off
 * query, then parsing the result.
 */
#include "buddy_url.h"

#include "constants.h"
#include "fatal.h"

#include <string>

namespace vornik {

platform::Url buddy_url_for_host(std::string_view host, bool off)
{
    std::string text = "https://";
    text += host;
    text += "/buddy-float";
    if (off)
        text += "?off=1";
    auto url = platform::Url::parse(text);
    if (!url)
        stop_with_message("buddy url", "not a valid URL: " + text);
    return std::move(*url);
}

platform::Url buddy_url(bool off)
{
    return buddy_url_for_host(HOME_HOST, off);
}

} // namespace vornik
