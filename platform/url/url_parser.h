// The basic URL parser: a state machine over the input's bytes that fills a
// URL record, resolving against an optional base record.
#pragma once

#include "url_record.h"

#include <optional>
#include <string_view>

namespace platform::url_detail {

// `input` must be well-formed UTF-8; it is trimmed and stripped of tabs and
// newlines here.
std::optional<UrlRecord> parse_url_record(std::string_view input, const Url* base);

} // namespace platform::url_detail
