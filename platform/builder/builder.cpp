// The portable half of start-up: facilities in their order of registration,
// then the windowing backend, loaded from its module only now so that a
// second launch, which ends inside the single-instance facility, never loads
// or initialises the toolkit.
#include "platform/builder.h"

#include "backend.h"
#include "facility_glue.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <system_error>

#ifndef PLATFORM_BACKEND_FILE_NAME
#error "PLATFORM_BACKEND_FILE_NAME must name the backend module"
#endif
#ifndef PLATFORM_BACKEND_INSTALLED_DIR
#error "PLATFORM_BACKEND_INSTALLED_DIR must name the installed module's folder, relative to the program's"
#endif

namespace platform {

// The text handed to the on_setup_failure handler, or printed to standard error when no handler
// was given.
std::string setup_failure_message(const Error& error)
{
    return "Failed to setup app: error encountered during setup hook: " + error.message;
}

// Each facility enters m_facility_order on its first call only. Calling again updates its settings
// but keeps its place, and build starts the facilities in that order.
AppBuilder& AppBuilder::single_instance(SecondInstanceCallback callback)
{
    m_second_instance = std::move(callback);
    if (!m_single_instance)
        m_facility_order.push_back(Facility::SingleInstance);
    m_single_instance = true;
    return *this;
}

AppBuilder& AppBuilder::window_state(WindowStateSettings settings)
{
    if (!m_window_state)
        m_facility_order.push_back(Facility::WindowState);
    m_window_state = std::move(settings);
    return *this;
}

AppBuilder& AppBuilder::opener()
{
    if (!m_opener)
        m_facility_order.push_back(Facility::Opener);
    m_opener = true;
    return *this;
}

AppBuilder& AppBuilder::autostart(std::vector<std::string> arguments)
{
    if (!m_autostart_arguments)
        m_facility_order.push_back(Facility::Autostart);
    m_autostart_arguments = std::move(arguments);
    return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook)
{
    m_setup = std::move(hook);
    return *this;
}

AppBuilder& AppBuilder::on_setup_failure(std::function<void(const std::string&)> handler)
{
    m_setup_failure = std::move(handler);
    return *this;
}

namespace {

// Used when no facility produced an autostart object, so the backend gets an object whose every
// call reports an error rather than a null pointer.
class UnavailableAutostart final : public Autostart {
public:
    Result<void> enable() override { return make_error("launch at login is not set up"); }
    Result<void> disable() override { return make_error("launch at login is not set up"); }
    Result<bool> is_enabled() override { return make_error("launch at login is not set up"); }
};

class UnavailableOpener final : public Opener {
public:
    Result<void> open_url(std::string_view) override { return make_error("link opening is not set up"); }
};

// Owns what the facilities made and the backend; never unloads the module
// (the process ends inside run()).
class BuiltApp final : public App {
public:
    BuiltApp(std::unique_ptr<FacilityGlue> facilities, std::unique_ptr<Autostart> autostart, std::unique_ptr<Opener> opener)
        : m_facilities(std::move(facilities))
        , m_autostart(std::move(autostart))
        , m_opener(std::move(opener))
    {
    }

    Autostart* autostart() { return m_autostart.get(); }
    Opener* opener() { return m_opener.get(); }
    FacilityGlue& facilities() { return *m_facilities; }
    // Set after construction, because the backend is created from pointers that this object
    // already owns.
    void set_backend(std::unique_ptr<App> backend) { m_backend = std::move(backend); }

    // Only valid once set_backend has run; build always calls it before returning the app.
    [[noreturn]] void run(RunEventHandler handler) override
    {
        m_backend->run(std::move(handler));
        // The backend's run() ends the process itself.
        std::abort();
    }

private:
    std::unique_ptr<FacilityGlue> m_facilities;
    std::unique_ptr<Autostart> m_autostart;
    std::unique_ptr<Opener> m_opener;
    std::unique_ptr<App> m_backend;
};

// In the build tree the module lies beside the program; an installed program
// finds it at the installed layout's place relative to its own folder, so the
// installed tree can be moved to any prefix. The real path of the executable
// counts, not a symbolic link to it (as in /usr/local/bin/vornik -> ...).
std::filesystem::path backend_module_path()
{
    if (const char* overridden = std::getenv(backend_path_variable); overridden && *overridden)
        return overridden;
    std::error_code error;
    // /proc/self/exe resolves to the real executable. Without it, the bare file name is passed to
    // dlopen, which then searches its usual library paths.
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return PLATFORM_BACKEND_FILE_NAME;
    std::filesystem::path beside = executable.parent_path() / PLATFORM_BACKEND_FILE_NAME;
    // An error from exists counts as absent, so the installed location is tried next.
    if (std::filesystem::exists(beside, error))
        return beside;
    return (executable.parent_path() / PLATFORM_BACKEND_INSTALLED_DIR / PLATFORM_BACKEND_FILE_NAME).lexically_normal();
}

Result<CreateBackendFunction> load_backend()
{
    std::filesystem::path path = backend_module_path();
    // RTLD_NOW resolves every symbol at load time, so a missing symbol fails here instead of
    // later. RTLD_LOCAL keeps the backend's symbols out of lookups made for modules loaded
    // afterwards.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* reason = dlerror();
        return make_error("cannot load the windowing backend " + path.string() + ": " + (reason ? reason : "unknown error"));
    }
    void* symbol = dlsym(module, backend_factory_symbol);
    if (!symbol) {
        // The module is closed only on this failure; once its entry point is found it stays
        // loaded.
        dlclose(module);
        return make_error("the windowing backend " + path.string() + " has no entry point " + backend_factory_symbol);
    }
    return reinterpret_cast<CreateBackendFunction>(symbol);
}

} // namespace

// Consumes the builder: the second-instance callback, setup hook and failure handler are moved out
// as facilities start and the backend is created.
Result<std::unique_ptr<App>> AppBuilder::build(AppContext context) &&
{
    auto facilities = std::make_unique<FacilityGlue>();
    for (Facility facility : m_facility_order) {
        // An error from any facility ends start-up right away. Later facilities do not start and
        // the backend is never loaded.
        Result<void> started = [&]() -> Result<void> {
            switch (facility) {
            case Facility::SingleInstance:
                // A second launch ends the process in here.
                return facilities->start_single_instance(context, std::move(m_second_instance));
            case Facility::WindowState:
                // *m_window_state is always set when this facility is in the order, because
                // window_state both stores the settings and adds the entry; the same holds for
                // autostart below.
                return facilities->start_window_state(context, *m_window_state);
            case Facility::Opener:
                return facilities->start_opener(context);
            case Facility::Autostart:
                return facilities->start_autostart(context, *m_autostart_arguments);
            }
            return {};
        }();
        if (!started)
            return started.error();
    }

    // Facilities that made no autostart or opener leave nullptr here. The unavailable types take
    // their place, so the backend always receives non-null pointers.
    std::unique_ptr<Autostart> autostart = facilities->take_autostart();
    if (!autostart)
        autostart = std::make_unique<UnavailableAutostart>();
    std::unique_ptr<Opener> opener = facilities->take_opener();
    if (!opener)
        opener = std::make_unique<UnavailableOpener>();
    auto app = std::make_unique<BuiltApp>(std::move(facilities), std::move(autostart), std::move(opener));

    Result<CreateBackendFunction> create = load_backend();
    if (!create)
        return create.error();

    // The pointers stay valid for the backend's life because m_backend is declared last in
    // BuiltApp and is destroyed before the objects they name.
    BackendParameters parameters { std::move(context), std::move(m_setup), {}, {}, app->autostart(), app->opener() };
    // The handler is moved into the lambda, so the builder keeps none of it.
    parameters.setup_failed = [report = std::move(m_setup_failure)](const Error& error) {
        std::string message = setup_failure_message(error);
        if (report)
            report(message);
        else
            std::fprintf(stderr, "%s\n", message.c_str());
    };
    parameters.hooks = app->facilities().backend_hooks();

    Error error;
    // The backend may move from `parameters`; `error` is read only when it returns nullptr.
    App* backend = create.value()(&parameters, &error);
    if (!backend)
        return error;
    // Ownership of the raw pointer is taken only here, after creation succeeded.
    app->set_backend(std::unique_ptr<App>(backend));
    return std::unique_ptr<App>(std::move(app));
}

} // namespace platform
