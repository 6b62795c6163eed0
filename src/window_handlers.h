// Handlers that bring the main window forward or keep it alive.
#pragma once

#include "platform/application.h"

#include <string>
#include <vector>

namespace vornik {

// Un-minimises, shows and focuses the main window if there is one. Each step
// runs even when the one before failed; failures are dropped.
void show_main_window(platform::Application&);

// A second launch only brings the main window forward; what it was started
// with plays no part.
void on_second_instance(platform::Application&, std::vector<std::string> arguments, std::string working_folder);

// A click on the application's icon while it runs shows the main window.
void on_run_event(platform::Application&, const platform::RunEvent&);

// Closing the main window hides it instead, so its page and state survive
// until the user quits from the tray or the application menu.
void hide_on_close(platform::Window& main, const platform::WindowEvent&);

} // namespace vornik
