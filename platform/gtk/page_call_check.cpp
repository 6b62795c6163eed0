#include "page_call_check.h"

#include "bridge_commands.h"
#include "schemes.h"

namespace platform::gtk {

const std::map<std::string, const CommandTable*, std::less<>>& bridge_components()
{
    // A component the bridge serves nothing of is no component here: a call
    // to it ends at "plugin {} not found", not at a missing command.
    static const std::map<std::string, const CommandTable*, std::less<>> components {
        { "app", &app_commands() },
        { "window", &window_commands() },
    };
    return components;
}

static PageCallEnvironment make_environment()
{
    PageCallEnvironment environment;
    environment.local_scheme = local_content_scheme;
    environment.local_host = "localhost";
    for (const auto& [component, commands] : bridge_components()) {
        auto& names = environment.components[component];
        for (const auto& [command, handler] : *commands)
            names.insert(command);
    }
    return environment;
}

const PageCallEnvironment& page_call_environment()
{
    static const PageCallEnvironment environment = make_environment();
    return environment;
}

} // namespace platform::gtk
