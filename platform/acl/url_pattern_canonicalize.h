// Canonicalization of URL pattern components: the fixed text of a pattern,
// and the values a pattern is matched against, are brought into the form the
// URL parser would give them.
#pragma once

#include "platform/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform::url_pattern {

bool is_special_scheme(std::string_view);
std::optional<uint16_t> default_port(std::string_view scheme);

Result<std::string> canonicalize_protocol(std::string_view);
Result<std::string> canonicalize_username(std::string_view);
Result<std::string> canonicalize_password(std::string_view);
Result<std::string> canonicalize_hostname(std::string_view);
Result<std::string> canonicalize_ipv6_hostname(std::string_view);
Result<std::string> canonicalize_port(std::string_view, std::optional<std::string_view> protocol = std::nullopt);
Result<std::string> canonicalize_pathname(std::string_view);
Result<std::string> canonicalize_opaque_pathname(std::string_view);
Result<std::string> canonicalize_search(std::string_view);
Result<std::string> canonicalize_hash(std::string_view);

} // namespace platform::url_pattern
