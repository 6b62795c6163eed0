// The seam between the portable builder and the windowing backend, which
// lives in a module of its own and is loaded only once the facilities have
// run (a second launch never pays for the toolkit).
#pragma once

#include "platform/application.h"
#include "platform/builder.h"
#include "platform/context.h"
#include "platform/result.h"

#include <functional>

namespace platform {

// What the builder's facilities ask of the backend's life cycle. Every hook
// runs on the main thread.
struct BackendHooks {
    // Once the application exists, before the setup hook.
    std::function<void(Application&)> started;
    // Right after a window is built, before create_window returns it.
    std::function<void(Application&, Window&)> window_created;
    // At the exit event, before the process ends.
    std::function<void(Application&)> exiting;
};

struct BackendParameters {
    AppContext context;
    SetupHook setup;
    // Receives the setup hook's failure; the process then ends abnormally.
    std::function<void(const Error&)> setup_failed;
    BackendHooks hooks;
    // Owned by the builder's App, which outlives the backend.
    Autostart* autostart { nullptr };
    Opener* opener { nullptr };
};

// The backend's one exported entry point. It takes the parameters (moving
// from them) and returns a new App, or nullptr with `error` filled.
using CreateBackendFunction = App* (*)(BackendParameters* parameters, Error* error);

inline constexpr const char* backend_factory_symbol = "platform_create_backend";

// Where start-up looks for the backend when the environment does not say.
inline constexpr const char* backend_path_variable = "PLATFORM_BACKEND_LIBRARY";

} // namespace platform
