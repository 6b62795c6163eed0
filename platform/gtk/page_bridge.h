// The page bridge: pages call native commands by POSTing to the bridge
// scheme; each call passes the page-call check before it runs.
#pragma once

#include "bridge_reply.h"

#include "platform/url.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform::gtk {

class BackendApp;
class Window;

// Registers the bridge scheme on the web context as secure and CORS-enabled.
void register_page_bridge_scheme(BackendApp&);

// One call, on the main thread: `caller_origin` is the calling document's
// origin as the engine reported it (nothing when it did not, or when it is
// opaque), `caller` the window whose web view sent the call.
BridgeReply answer_page_call(BackendApp&, Window& caller, std::string_view command, std::string_view arguments_json,
    const std::optional<Url>& caller_origin);

} // namespace platform::gtk
