// Answering a request of one of the backend's URL schemes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>
#include <webkit2/webkit2.h>

namespace platform::gtk {

// Finishes `request` with the status, the headers in their order (a
// "Content-Type" among them also sets the response's type) and the body.
void finish_scheme_request(WebKitURISchemeRequest*, uint16_t status,
    const std::vector<std::pair<std::string, std::string>>& headers, std::span<const uint8_t> body);

} // namespace platform::gtk
