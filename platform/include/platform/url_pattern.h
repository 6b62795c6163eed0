// URL Pattern Standard: compiled patterns and their test against a URL.
#pragma once

#include "platform/result.h"
#include "platform/url.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class UrlPattern {
public:
    virtual ~UrlPattern() = default;
    virtual bool test(const Url&) const = 0;
};

// Compiles a constructor string. Syntax this implementation does not support
// fails to compile; it never matches wrongly.
Result<std::shared_ptr<const UrlPattern>> compile_url_pattern(std::string_view constructor_string, std::string_view base_url = {});

} // namespace platform
