// The page-call check: may this page call this native command?
//
// The page bridge runs it for every call a page makes, before it runs the
// command:
//
//     PageCall call { identifier, window_label, webview_label, caller };
//     auto verdict = check_page_call(context.access_control, environment, call);
//     if (!verdict)
//         reject the call in the page with verdict.error().message;
//     else
//         run verdict.value().component / .command with verdict.value().grants;
//
// `caller` is the origin of the calling document as the web engine reports
// it (the request's Origin header), read as a URL; never an address the page
// sends, and never the web view's own URI (a sub-frame of another site must
// be named by its own origin). An origin that does not parse, such as
// "null", makes a remote caller that no grant matches.
//
// No lock: the tables are written once before the platform is built and are
// read-only afterwards, so the check may run on any thread at any time.
#pragma once

#include "platform/acl.h"
#include "platform/result.h"
#include "platform/url.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The page bridge's command that fetches buffered channel data. Pages use it
// to receive a command's streamed answer, so it passes the grant check from
// every page. This bridge does not provide it; the exemption is kept so that
// a bridge which does keeps working, and an identifier that nothing provides
// still ends at "plugin {} not found".
inline constexpr std::string_view channel_fetch_command { "plugin:bridge|fetch_channel_data" };

// What the platform serves and provides, as the check needs it.
struct PageCallEnvironment {
    // The local-content origin: a caller with this scheme and host is local.
    std::string local_scheme;
    std::string local_host;
    // Further schemes that the platform itself serves; a caller with one of
    // them is local too.
    std::set<std::string, std::less<>> platform_schemes;
    // Component name to the commands it provides ("window" -> {"show", ...}).
    std::map<std::string, std::set<std::string, std::less<>>, std::less<>> components;
    // Commands of the application's own handler (identifiers without the
    // "plugin:" prefix).
    std::set<std::string, std::less<>> app_commands;
};

struct PageCall {
    std::string_view identifier; // as the page sent it
    std::string_view window_label; // the window that holds the calling page
    std::string_view webview_label; // the calling web view
    std::optional<Url> caller; // nothing when the engine's origin did not parse
};

// Reads the engine's origin text ("https://host", "app://localhost", "null").
std::optional<Url> caller_from_origin(std::string_view origin);

struct AllowedPageCall {
    // "plugin:window|show" gives component "window" and command "show"; an
    // identifier without the prefix gives an empty component and the whole
    // identifier as the command.
    std::string component;
    std::string command;
    // The grants that matched, in list order; copies share compiled patterns.
    std::vector<CommandGrant> grants;
};

// Refusal texts, the error's message, sent to the page as they stand:
//   "Command {identifier} not allowed by ACL"   no grant matches
//   "plugin {component} not found"              no such component
//   "Command {command} not found"               the component lacks it
//   "Command {identifier} not found"            the application lacks it
Result<AllowedPageCall> check_page_call(const AccessControlTables&, const PageCallEnvironment&, const PageCall&);

} // namespace platform
