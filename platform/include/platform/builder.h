// Building the platform: register facilities and the setup hook, hand over
// the context, run the event loop.
#pragma once

#include "platform/application.h"
#include "platform/context.h"
#include "platform/result.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

using SecondInstanceCallback = std::function<void(Application&, std::vector<std::string> args, std::string working_folder)>;
using SetupHook = std::function<Result<void>(Application&)>;
using RunEventHandler = std::function<void(Application&, const RunEvent&)>;

struct WindowStateSettings {
    std::vector<std::string> denylist;
    std::string filename { ".window-state.json" };
};

// The text a failed setup hook ends the process with:
// "Failed to setup app: error encountered during setup hook: <error>".
std::string setup_failure_message(const Error&);

// The built platform. run() never returns: the process ends in the loop.
// When the loop is ready it runs the setup hook once on the main thread,
// then hands every run event to the handler. A failing setup hook goes to
// the setup-failure handler (by default: the message above on standard
// error), and the process then ends abnormally, without unwinding.
class App {
public:
    virtual ~App() = default;
    [[noreturn]] virtual void run(RunEventHandler) = 0;
};

class AppBuilder {
public:
    AppBuilder& single_instance(SecondInstanceCallback);
    AppBuilder& window_state(WindowStateSettings);
    AppBuilder& opener();
    AppBuilder& autostart(std::vector<std::string> arguments);
    AppBuilder& setup(SetupHook);
    // Replaces the default report of a failing setup hook. The handler gets
    // the full message of setup_failure_message(); the process ends right
    // after it returns.
    AppBuilder& on_setup_failure(std::function<void(const std::string& message)>);

    // Initialises the facilities in their order of registration (a second
    // launch hands over to the first instance and exits with status 0 here,
    // before any toolkit is loaded), then the windowing backend.
    Result<std::unique_ptr<App>> build(AppContext) &&;

private:
    SecondInstanceCallback m_second_instance;
    bool m_single_instance { false };
    std::optional<WindowStateSettings> m_window_state;
    bool m_opener { false };
    std::optional<std::vector<std::string>> m_autostart_arguments;
    SetupHook m_setup;
    std::function<void(const std::string&)> m_setup_failure;
    enum class Facility { SingleInstance, WindowState, Opener, Autostart };
    std::vector<Facility> m_facility_order;
};

} // namespace platform
