// The local-content scheme: the application's embedded pages.
#pragma once

#include <webkit2/webkit2.h>

namespace platform::gtk {

class BackendApp;

// Registers the scheme on the web context as secure, CORS-enabled and local
// (pages of other schemes cannot load it).
void register_local_content_scheme(BackendApp&);

} // namespace platform::gtk
