// URL Pattern Standard: compiled patterns and their test against a URL.
//
// A pattern has eight components (protocol, username, password, hostname,
// port, pathname, search, hash), each compiled from its own pattern string.
// Fixed text, "*" wildcards, ":name" segments, "{...}" groups, the "?", "*"
// and "+" modifiers, and custom regular expressions in parentheses are run
// by a small backtracking matcher of our own that follows the standard's
// regular-expression semantics; no std::regex. Expression syntax that the
// matcher does not run (lookaround, named groups, back-references, property
// escapes, class set operations) fails to compile, so a pattern can never
// match wrongly. An input too deep to follow counts as not matching.
#pragma once

#include "platform/result.h"
#include "platform/url.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The standard's URLPatternInit: pattern strings (or, for matching, values)
// for each component; an absent component is unset.
struct UrlPatternInit {
    std::optional<std::string> protocol;
    std::optional<std::string> username;
    std::optional<std::string> password;
    std::optional<std::string> hostname;
    std::optional<std::string> port;
    std::optional<std::string> pathname;
    std::optional<std::string> search;
    std::optional<std::string> hash;
    std::optional<std::string> base_url;
};

struct UrlPatternOptions {
    bool ignore_case { false };
};

// What one component matched: the component's input and its groups in
// pattern order (name, value); a group that did not take part has no value.
struct UrlPatternComponentResult {
    std::string input;
    std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};

// Component results in the order protocol, username, password, hostname,
// port, pathname, search, hash.
using UrlPatternResult = std::array<UrlPatternComponentResult, 8>;

class UrlPattern {
public:
    virtual ~UrlPattern() = default;
    virtual bool test(const Url&) const = 0;
};

// Compiles a constructor string. Syntax this implementation does not support
// fails to compile; it never matches wrongly. An empty `base_url` means none.
Result<std::shared_ptr<const UrlPattern>> compile_url_pattern(std::string_view constructor_string, std::string_view base_url = {});

// The standard's full interface, for callers that need more than test().
class StandardUrlPattern final : public UrlPattern {
public:
    ~StandardUrlPattern() override;

    static Result<std::shared_ptr<const StandardUrlPattern>> compile(const UrlPatternInit&, UrlPatternOptions = {});
    static Result<std::shared_ptr<const StandardUrlPattern>> compile(std::string_view constructor_string, std::optional<std::string_view> base_url, UrlPatternOptions = {});

    bool test(const Url&) const override;
    std::optional<UrlPatternResult> exec(const Url&) const;
    // Matches component values; nothing when they do not match or cannot be
    // canonicalized (the standard's exec() with a URLPatternInit).
    std::optional<UrlPatternResult> exec(const UrlPatternInit&) const;
    // Matches a URL string against an optional base; nothing when it does
    // not parse or does not match.
    std::optional<UrlPatternResult> exec(std::string_view url, std::optional<std::string_view> base_url = std::nullopt) const;

    // The normalised pattern string of component `index` (order as in
    // UrlPatternResult).
    const std::string& component_pattern(size_t index) const;
    bool has_regexp_groups() const;

    struct Components;
    explicit StandardUrlPattern(std::unique_ptr<Components>);

private:
    std::unique_ptr<Components> m_components;
};

// Parses a constructor string into its component pattern strings, without
// compiling them (the standard's "parse a constructor string").
Result<UrlPatternInit> parse_url_pattern_constructor_string(std::string_view);

} // namespace platform
