// The address of the companion page that the buddy window shows.
#pragma once

#include "platform/url.h"

#include <string_view>

namespace vornik {

// The companion page on the home host, with "?off=1" while the companion is
// switched off.
platform::Url buddy_url(bool off);

// The same for any host; stops the process with "buddy url" when the address
// does not parse.
platform::Url buddy_url_for_host(std::string_view host, bool off);

} // namespace vornik
