// Scripts the platform itself puts into every frame of every window, ahead
// of the application's own init scripts.
#pragma once

namespace platform::gtk {

// The page bridge's invoke function and the link-opening click listener.
//
// invoke(command, args) posts the call to the bridge scheme and returns a
// promise: it resolves with the command's JSON answer and rejects with the
// refusal text. It is kept out of the page's global names; the one way in is
// the non-enumerable, read-only property window[Symbol.for('app-bridge.invoke')].
//
// The click listener (window, bubbling phase) turns a primary-button click on
// an http, https, mailto or tel link that asks for a new window (target
// "_blank", its own or its base element's) or is made with Control or Shift
// held into the native command "plugin:opener|open_url", not awaited.
const char* platform_page_script();

} // namespace platform::gtk
