// What the page bridge serves, as the shared page-call check needs to know it.
#pragma once

#include "platform/page_call.h"

namespace platform::gtk {

// The local-content origin, and the components and commands that the
// bridge's command tables provide; built once.
const PageCallEnvironment& page_call_environment();

} // namespace platform::gtk
