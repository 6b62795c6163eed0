// Test tool: runs URL texts through our URL parser and the main window's
// allow-list, so that page tests can hold them against a web engine's own
// parser. Reads a JSON array of strings on standard input and writes one JSON
// object: the home host this build was made for, and for each text whether it
// parsed, its serialisation, scheme and host, and whether the main window
// would let a navigation to it go on.
#include "constants.h"
#include "navigation_rules.h"

#include <platform/url.h>

#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

namespace {

nlohmann::ordered_json probe(const std::string& text)
{
    nlohmann::ordered_json result;
    auto url = platform::Url::parse(text);
    result["parsed"] = url.has_value();
    if (!url)
        return result;
    result["href"] = std::string(url->href());
    result["scheme"] = std::string(url->scheme());
    result["host"] = url->has_host() ? nlohmann::ordered_json(std::string(url->host())) : nlohmann::ordered_json(nullptr);
    result["main_allows"] = vornik::is_allowed_url(*url);
    return result;
}

} // namespace

int main()
{
    std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    auto texts = nlohmann::json::parse(input, nullptr, false);
    if (texts.is_discarded() || !texts.is_array()) {
        std::cerr << "url_probe: standard input must be a JSON array of strings\n";
        return 2;
    }
    nlohmann::ordered_json output;
    output["home_host"] = std::string(vornik::HOME_HOST);
    output["results"] = nlohmann::ordered_json::array();
    for (const auto& text : texts) {
        if (!text.is_string()) {
            std::cerr << "url_probe: every entry must be a string\n";
            return 2;
        }
        output["results"].push_back(probe(text.get<std::string>()));
    }
    std::cout << output.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) << '\n';
    return 0;
}
