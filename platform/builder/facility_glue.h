// Connects the portable facilities to the builder and to the backend's life
// cycle: each start_* runs at build time in the order of registration.
#pragma once

#include "backend.h"

#include "platform/builder.h"

#include <memory>
#include <vector>

namespace platform {

class FacilityGlue {
public:
    FacilityGlue();
    ~FacilityGlue();

    // A second launch hands its message over and ends the process here.
    Result<void> start_single_instance(const AppContext&, SecondInstanceCallback);
    // Reads the window-geometry file; restoring, tracking and saving follow
    // through the backend hooks.
    Result<void> start_window_state(const AppContext&, const WindowStateSettings&);
    Result<void> start_opener(const AppContext&);
    Result<void> start_autostart(const AppContext&, const std::vector<std::string>& arguments);

    std::unique_ptr<Autostart> take_autostart();
    std::unique_ptr<Opener> take_opener();

    // Hooks that stay valid as long as this object lives.
    BackendHooks backend_hooks();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace platform
