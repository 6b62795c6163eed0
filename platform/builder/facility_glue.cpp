/*
 * Gathers the single-instance hand-over, window-state keeping, opener and autostart into a hidden
 * State that the start_* calls fill at build time and that take_* and backend_hooks() hand out. A
 * launch either gives its message to a running instance and ends the process, or starts a listener
 * whose thread waits in hand_to_application until the started hook publishes the Application under
 * application_mutex. The window hooks are added only if start_window_state ran before
 * backend_hooks(). Every hook keeps a raw State pointer, so it must not run after the glue is
 * destroyed.
 */
#include "facility_glue.h"

#include "config_dir.h"

#include "platform/facilities/autostart.h"
#include "platform/facilities/opener.h"
#include "platform/facilities/single_instance.h"
#include "platform/facilities/window_state.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace platform {

struct FacilityGlue::State {
    // Single instance. Launches may knock before the application exists; the
    // listener's thread then waits for it.
    SecondInstanceCallback second_instance;
    std::unique_ptr<single_instance::Listener> listener;
    std::mutex application_mutex;
    std::condition_variable application_ready;
    Application* application { nullptr };

    std::unique_ptr<WindowStateKeeper> window_state;
    std::unique_ptr<Autostart> autostart;
    std::unique_ptr<Opener> opener;

    void hand_to_application(single_instance::Message message)
    {
        Application* app;
        {
            std::unique_lock lock(application_mutex);
            // The predicate covers spurious wakeups, and a message arriving after started has run
            // does not wait at all.
            application_ready.wait(lock, [&] { return application != nullptr; });
            app = application;
        }
        // The callback runs outside the lock. With an empty callback the message is dropped.
        if (second_instance)
            second_instance(*app, std::move(message.arguments), std::move(message.working_folder));
    }
};

FacilityGlue::FacilityGlue()
    : m_state(std::make_unique<State>())
{
}

FacilityGlue::~FacilityGlue() = default;

Result<void> FacilityGlue::start_single_instance(const AppContext& context, SecondInstanceCallback callback)
{
    m_state->second_instance = std::move(callback);
    // The socket path comes from the bundle id, so launches with the same bundle id reach the same
    // listener.
    std::string path = single_instance::socket_path_from_environment(context.settings.identity.bundle_id);
    switch (single_instance::hand_over(path, single_instance::launch_message())) {
    case single_instance::HandOver::Sent:
        // The first instance has the launch; nothing else happens here.
        std::fflush(nullptr);
        // _exit runs no destructors or atexit handlers, so every output stream is flushed by hand
        // first.
        _exit(0);
    case single_instance::HandOver::NoInstance: {
        // The raw pointer is safe to keep in the lambda only because the listener that holds it is
        // stored in this same State.
        State* state = m_state.get();
        auto listener = single_instance::Listener::start(path, [state](single_instance::Message message) {
            state->hand_to_application(std::move(message));
        });
        // Without a listener the launch still runs, as a first instance.
        if (listener)
            m_state->listener = std::move(listener.value());
        break;
    }
    // Goes on as a first instance with no listener, as when the listener fails to start.
    case single_instance::HandOver::Failed:
        break;
    }
    return {};
}

Result<void> FacilityGlue::start_window_state(const AppContext& context, const WindowStateSettings& settings)
{
    Result<std::filesystem::path> folder = app_config_dir_from_environment(context.settings.identity.bundle_id);
    // Without a configuration folder nothing is read and the save at exit
    // fails quietly, as for any unwritable file.
    std::filesystem::path file = folder ? folder.value() / settings.filename : std::filesystem::path();
    m_state->window_state = std::make_unique<WindowStateKeeper>(settings.denylist, file);
    if (folder)
        m_state->window_state->load();
    return {};
}

Result<void> FacilityGlue::start_opener(const AppContext&)
{
    m_state->opener = std::make_unique<SystemOpener>();
    return {};
}

Result<void> FacilityGlue::start_autostart(const AppContext& context, const std::vector<std::string>& arguments)
{
    m_state->autostart = make_system_autostart(context.package.package_name, arguments);
    return {};
}

std::unique_ptr<Autostart> FacilityGlue::take_autostart()
{
    // Moves ownership out, so a second call returns null.
    return std::move(m_state->autostart);
}

std::unique_ptr<Opener> FacilityGlue::take_opener()
{
    return std::move(m_state->opener);
}

BackendHooks FacilityGlue::backend_hooks()
{
    State* state = m_state.get();
    BackendHooks hooks;
    hooks.started = [state](Application& app) {
        std::lock_guard lock(state->application_mutex);
        state->application = &app;
        state->application_ready.notify_all();
    };
    // Tested when the hooks are built, not when they run.
    if (state->window_state) {
        hooks.window_created = [state](Application& app, Window& window) {
            // The monitors source holds app by reference, and each newly created window sets it
            // again.
            state->window_state->set_monitors_source([&app] { return app.monitors(); });
            state->window_state->restore(window, app.monitors());
        };
        hooks.exiting = [state](Application& app) {
            (void)state->window_state->save([&app](const std::string& label) { return app.window(label); });
        };
    }
    return hooks;
}

} // namespace platform
