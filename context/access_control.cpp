// The capabilities of the program and the command grant table made from
// them: the local pages of `main` get the platform's default command set;
// local and home-host pages in both windows get five window commands.
#include "vornik/context.h"

#include "context_failure.h"

#ifndef VORNIK_HOME_HOST
#error "VORNIK_HOME_HOST must be defined by the build"
#endif

namespace vornik {

std::vector<platform::CapabilityGrant> capabilities()
{
    return {
        {
            "main-defaults",
            { "main" },
            true,
            { },
            { "core:default" },
        },
        {
            "window-control",
            { "buddy", "main" },
            true,
            { "https://" VORNIK_HOME_HOST "/*" },
            { "core:window:allow-set-focus", "core:window:allow-set-ignore-cursor-events", "core:window:allow-show",
                "core:window:allow-start-dragging", "core:window:allow-unminimize" },
        },
    };
}

platform::AccessControlTables build_access_control()
{
    platform::AccessControlTables tables;
    tables.permission_catalog = build_permission_catalog();
    for (const auto& capability : capabilities()) {
        if (auto added = platform::add_capability(tables, capability); !added)
            context_failure("cannot build the command grant table: " + added.error().message);
    }
    tables.app_commands_gated = false;
    return tables;
}

} // namespace vornik
