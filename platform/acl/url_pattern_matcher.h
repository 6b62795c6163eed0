// One compiled component of a URL pattern. Matching follows the regular
// expression that the standard generates from the part list ("^...$" with
// lazy segment wildcards and greedy full wildcards and modifiers), so that
// both the yes/no answer and the group values are the standard's.
#pragma once

#include "url_pattern_node.h"
#include "url_pattern_parser.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::url_pattern {

class ComponentMatcher {
public:
    static Result<ComponentMatcher> compile(std::vector<Part>, const PatternOptions&);

    ComponentMatcher(ComponentMatcher&&) noexcept;
    ComponentMatcher& operator=(ComponentMatcher&&) noexcept;
    ~ComponentMatcher();

    bool matches(std::string_view input) const;
    // Group values in part order, or nothing when the input does not match.
    std::optional<std::vector<std::optional<std::string>>> exec(std::string_view input) const;

    const std::vector<std::string>& group_names() const { return m_group_names; }
    const std::string& pattern_string() const { return m_pattern_string; }
    bool has_regexp_groups() const { return m_has_regexp_groups; }

private:
    ComponentMatcher() = default;

    enum class Shape { Empty, AnyString, FixedText, General };
    Shape m_shape { Shape::General };
    std::string m_fixed_text;
    bool m_ignore_case { false };
    std::unique_ptr<MatchNode> m_root;
    size_t m_capture_count { 0 };
    std::vector<std::string> m_group_names;
    std::string m_pattern_string;
    bool m_has_regexp_groups { false };
};

} // namespace platform::url_pattern
