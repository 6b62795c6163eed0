// The commands that the page bridge serves, by component, as tables from
// command name to handler. The page-call check learns from the same tables
// which components and commands this platform provides, so a command is
// provided exactly when it has a handler.
#pragma once

#include "bridge_reply.h"

#include "platform/application.h"

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace platform::gtk {

// One call that passed the page-call check, on the main thread.
struct BridgeCall {
    platform::Application& app;
    platform::Window& caller; // the window whose web view made the call
    const nlohmann::json& arguments; // always an object
    std::string_view platform_version; // the web engine's version
};

using BridgeCommand = std::function<BridgeReply(const BridgeCall&)>;
using CommandTable = std::map<std::string, BridgeCommand, std::less<>>;

// Queries about the application.
const CommandTable& app_commands();
// Queries and controls of windows and displays. Each acts on the calling
// window, or on the one that the argument `label` names when it is given and
// not empty.
const CommandTable& window_commands();

// Component name to its table: the components this platform provides.
const std::map<std::string, const CommandTable*, std::less<>>& bridge_components();

} // namespace platform::gtk
