// What the page bridge sends back for one call: a JSON answer, or a refusal
// whose body is the text the page's promise rejects with.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace platform::gtk {

struct BridgeReply {
    uint16_t status { 200 };
    std::string content_type { "application/json" };
    std::string body;
};

inline BridgeReply bridge_refusal(uint16_t status, std::string text)
{
    return { status, "text/plain; charset=utf-8", std::move(text) };
}

inline BridgeReply bridge_answer(const nlohmann::json& value)
{
    return { 200, "application/json", value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) };
}

} // namespace platform::gtk
