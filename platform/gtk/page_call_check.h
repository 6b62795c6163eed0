// The page-call check as the bridge uses it: whether a page may call a
// command, and if so which component and command run it.
#pragma once

#include "platform/context.h"
#include "platform/url.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::gtk {

struct PageCallDecision {
    bool allowed { false };
    uint16_t status { 403 }; // of a refusal
    std::string refusal; // the text the page's promise rejects with
    std::string component; // "window" for "plugin:window|show"
    std::string command; // "show"
};

// `caller_origin` is nothing when the engine sent no usable origin.
PageCallDecision check_page_call(const AppContext&, std::string_view command, std::string_view window_label,
    const std::optional<Url>& caller_origin);

} // namespace platform::gtk
