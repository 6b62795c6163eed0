// Custom regular expressions inside URL patterns ("(\\d+)", "(foo|bar)").
//
// The standard compiles them as ECMAScript expressions with the "v" flag
// (and "i" when case is ignored). This parser accepts the part of that
// syntax which our backtracking matcher runs with exactly the same results:
// characters and escapes, ".", classes with ranges and class escapes,
// "(?:...)", "|", "^", "$", "\b", "\B" and every quantifier, greedy or lazy.
// Syntax that ECMAScript refuses fails; syntax that it accepts but we do not
// run (lookaround, named groups, back-references, property escapes, nested
// classes and set operations) fails too, with a message saying "not
// supported". Component values are ASCII once canonicalized, and case
// folding is exact there; a non-ASCII character in an expression that
// ignores case is therefore refused as well.
#pragma once

#include "platform/result.h"
#include "url_pattern_node.h"

#include <string_view>

namespace platform::url_pattern {

Result<MatchNode> parse_regexp(std::string_view source, bool ignore_case);

} // namespace platform::url_pattern
