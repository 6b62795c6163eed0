// The setup step: the two windows, the first-run launch-at-login
// registration and the tray, made once the platform is ready.
#pragma once

#include "platform/application.h"

namespace vornik {

// Creates the main window (hidden when `start_hidden`), then the companion
// window, registers launch at login on the first run and builds the tray.
// Returns the first error of a window, menu or tray construction; nothing
// made before it is undone.
platform::Result<void> setup_shell(platform::Application&, bool start_hidden);

// Where the companion window's top-left corner goes, in logical units: near
// the bottom-right corner of the primary display, or (40, 40) when there is
// no display to measure.
platform::LogicalPosition companion_position(platform::Application&);

// Moves the companion window, if there is one, to companion_position() for
// the displays as they are now.
void place_companion_again(platform::Application&);

} // namespace vornik
