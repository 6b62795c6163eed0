// Building the platform: register facilities and the setup hook, hand over
// the context, run the event loop.
#pragma once

#include "platform/application.h"
#include "platform/context.h"
#include "platform/result.h"

#include <functional>
#include <memory>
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

// The built platform. run() never returns: the process ends in the loop.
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
};

} // namespace platform
