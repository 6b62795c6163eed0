// Which pages each window may show, and where every other link goes.
#pragma once

#include "platform/application.h"
#include "platform/url.h"

#include <string_view>

namespace vornik {

// The main window's allow-list. Compares bytes only and never allocates.
bool is_allowed_url(const platform::Url&);

// Google's and YouTube's domains, their subdomains and Google's country
// domains. The bare API, static and user-content domains do not count.
bool is_google_host(std::string_view host);

// The main window's navigation handler: allowed URLs go on, every other one
// is handed to the system's default handler and refused.
bool main_navigation_policy(platform::Application&, const platform::Url&);

// The companion window's handler: it keeps its companion page, passes pages
// of the allow-list to the main window and brings it forward, and hands the
// rest to the system's default handler.
bool buddy_navigation_policy(platform::Application&, const platform::Url&);

} // namespace vornik
