// The matcher's program: a small tree that mirrors the regular expression
// the standard generates for a component, matched by backtracking in the
// same order as a regular-expression engine would.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace platform::url_pattern {

struct MatchNode {
    enum class Kind {
        Literal, // `text`, compared code unit by code unit
        Segment, // "[^d]+?" with `text` the delimiter (empty: none)
        Any, // ".*"
        CharClass, // one code point in (or, negated, outside) `ranges`
        Capture, // group `capture` around children[0]
        Sequence, // children in order
        Alternation, // the first child that leads to a match
        Repeat, // children[0] `min` to `max` times, greedy or lazy
        StartAssertion, // "^"
        EndAssertion, // "$"
        WordBoundary, // "\b"
        NotWordBoundary, // "\B"
    };
    Kind kind { Kind::Sequence };
    std::string text;
    size_t capture { 0 };
    size_t min { 0 };
    size_t max { 0 };
    bool greedy { true };
    bool negated { false };
    std::vector<std::pair<char32_t, char32_t>> ranges;
    std::vector<MatchNode> children;
};

} // namespace platform::url_pattern
