#include "bridge_commands.h"

namespace platform::gtk {

using nlohmann::json;

const CommandTable& app_commands()
{
    static const CommandTable table {
        // The program is not shipped in any package format of its own (a
        // plain install, or a build folder), so there is no bundle type to
        // name; guessing one from where it lies would be wrong.
        { "bundle_type", [](const BridgeCall&) { return bridge_answer(nullptr); } },
        { "identifier", [](const BridgeCall& call) { return bridge_answer(call.app.context().settings.identity.bundle_id); } },
        { "name", [](const BridgeCall& call) { return bridge_answer(call.app.context().package.package_name); } },
        // A desktop opens as many top-level windows as it is asked to.
        { "supports_multiple_windows", [](const BridgeCall&) { return bridge_answer(true); } },
        { "toolkit_version", [](const BridgeCall& call) { return bridge_answer(call.platform_version); } },
        { "version", [](const BridgeCall& call) { return bridge_answer(call.app.context().package.package_version.to_string()); } },
    };
    return table;
}

} // namespace platform::gtk
