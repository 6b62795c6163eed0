// What a web view shows when its page cannot be loaded.
#pragma once

#include <webkit2/webkit2.h>

namespace platform::gtk {

// Main thread only. A failed load in `view` (no network, a name that does not
// resolve, a refused connection) leaves an empty page in place of the web
// engine's error page, which would draw its text over whatever a see-through
// window lets show. Nothing retries the load.
void show_nothing_on_failed_load(WebKitWebView*);

} // namespace platform::gtk
