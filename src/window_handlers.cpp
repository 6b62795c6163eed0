/*
 * Bring the main window forward for a second launch, a reopen or a tray action, and turn its close
 * into a hide.
 */
#include "window_handlers.h"

#include "constants.h"

namespace vornik {

void show_main_window(platform::Application& app)
{
    auto* main = app.window(MAIN_WINDOW_LABEL);
    if (!main)
        return;
    (void)main->unminimize();
    (void)main->show();
    (void)main->set_focus();
}

void on_second_instance(platform::Application& app, std::vector<std::string>, std::string)
{
    show_main_window(app);
}

void on_run_event(platform::Application& app, const platform::RunEvent& event)
{
    if (event.kind == platform::RunEvent::Kind::Reopen)
        show_main_window(app);
}

void hide_on_close(platform::Window& main, const platform::WindowEvent& event)
{
    if (event.kind() != platform::WindowEvent::Kind::CloseRequested)
        return;
    // Without prevent_close the window would be destroyed, and show_main_window would then find no
    // window and do nothing.
    event.prevent_close();
    (void)main.hide();
}

} // namespace vornik
