#include "url_pattern_matcher.h"
#include "url_pattern_regexp.h"
#include "url_pattern_text.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <pthread.h>
#include <type_traits>
#include <utility>

namespace platform::url_pattern {

namespace {

// A non-owning reference to a callable: continuations are passed down the
// matcher's recursion without allocating.
template<typename Signature>
class FunctionRef;

template<typename R, typename... Args>
class FunctionRef<R(Args...)> {
public:
    // Not for another FunctionRef: that is copied, as the implicit copy
    // constructor does, instead of being wrapped. Wrapped, each level of the
    // recursion would add one more call to every continuation below it.
    template<typename F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef>)
    FunctionRef(F& callable)
        : m_object(&callable)
        , m_call([](void* object, Args... args) -> R { return (*static_cast<F*>(object))(std::forward<Args>(args)...); })
    {
    }
    R operator()(Args... args) const { return m_call(m_object, std::forward<Args>(args)...); }

private:
    void* m_object;
    R (*m_call)(void*, Args...);
};

using Continuation = FunctionRef<bool(size_t)>;

constexpr size_t unbounded = std::numeric_limits<size_t>::max();

} // namespace

namespace {

using Node = MatchNode;

struct Captures {
    std::vector<std::pair<size_t, size_t>> spans;
};

constexpr size_t unset = std::numeric_limits<size_t>::max();

// A repetition of a group nests one call per iteration, and how much stack a
// call takes depends on the compiler and the build type. So the match
// measures the stack itself: it may use the calling thread's stack down to
// this much above its end, and gives up past that.
constexpr size_t stack_reserve_bytes = 256 * 1024;
// The most a match may use below where it starts, however much more the
// stack offers: so that the answer for a long input is the same on every
// thread with room for it, a main thread without a stack limit included.
constexpr size_t max_stack_depth_bytes = 4 * 1024 * 1024;
// What the match may use when the thread's stack cannot be found out.
constexpr size_t fallback_stack_budget_bytes = 1024 * 1024;

// The lowest address of this thread's stack, or 0 when it cannot be found
// out. Finding it may read /proc (for the main thread), so once per thread.
uintptr_t thread_stack_low()
{
    static thread_local uintptr_t low = [] {
        uintptr_t result = 0;
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0)
            return result;
        void* address = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attributes, &address, &size) == 0)
            result = reinterpret_cast<uintptr_t>(address);
        pthread_attr_destroy(&attributes);
        return result;
    }();
    return low;
}

// The lowest address the match may reach on this thread's stack, which
// grows down on every machine we build for. Never within the reserve: a
// match that starts there already gives up at once.
uintptr_t stack_floor(uintptr_t here)
{
    auto below_here = [here](size_t budget) -> uintptr_t { return here > budget ? here - budget : 0; };
    if (uintptr_t low = thread_stack_low())
        return std::max(low + stack_reserve_bytes, below_here(max_stack_depth_bytes));
    return below_here(fallback_stack_budget_bytes);
}

// Patterns with many wildcards in a row backtrack exponentially on an input
// they do not match; past this many steps the input counts as not matching,
// so a test always ends.
constexpr size_t max_steps = 10'000'000;

class Matcher {
public:
    Matcher(std::string_view input, bool ignore_case, size_t capture_count)
        : m_input(input)
        , m_ignore_case(ignore_case)
    {
        m_captures.assign(capture_count, { unset, unset });
    }

    bool match(const Node& root)
    {
        char stack_mark;
        m_stack_floor = stack_floor(reinterpret_cast<uintptr_t>(&stack_mark));
        auto at_end = [this](size_t position) { return position == m_input.size(); };
        return match(root, 0, Continuation(at_end)) && !m_exhausted;
    }

    const std::vector<std::pair<size_t, size_t>>& captures() const { return m_captures; }

private:
    size_t next_code_point(size_t position) const
    {
        return position + utf8_sequence_length(static_cast<unsigned char>(m_input[position]));
    }

    bool literal_at(std::string_view text, size_t position) const
    {
        if (m_input.size() - position < text.size())
            return false;
        if (!m_ignore_case)
            return m_input.compare(position, text.size(), text) == 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (ascii_lower(m_input[position + i]) != ascii_lower(text[i]))
                return false;
        }
        return true;
    }

    // "." of a regular expression: every code point but line terminators.
    bool is_line_terminator(size_t position) const
    {
        char c = m_input[position];
        if (c == '\n' || c == '\r')
            return true;
        // U+2028 and U+2029.
        return static_cast<unsigned char>(c) == 0xE2 && position + 2 < m_input.size()
            && static_cast<unsigned char>(m_input[position + 1]) == 0x80
            && (static_cast<unsigned char>(m_input[position + 2]) == 0xA8 || static_cast<unsigned char>(m_input[position + 2]) == 0xA9);
    }

    bool match(const Node& node, size_t position, Continuation next)
    {
        // Each nested step costs stack; past the limit the match gives up
        // and the input counts as not matching.
        if (m_exhausted || stack_exhausted() || ++m_steps > max_steps) {
            m_exhausted = true;
            return false;
        }

        switch (node.kind) {
        case Node::Kind::Literal:
            if (!literal_at(node.text, position))
                return false;
            return next(position + node.text.size());

        case Node::Kind::Segment: {
            // "[^d]+?": lazy, so the shortest run is tried first.
            size_t end = position;
            while (end < m_input.size()) {
                if (!node.text.empty() && m_input.compare(end, node.text.size(), node.text) == 0)
                    return false;
                end = next_code_point(end);
                if (next(end))
                    return true;
            }
            return false;
        }

        case Node::Kind::Any: {
            // ".*": greedy, so the longest run is tried first, then shorter
            // ones, one code point at a time.
            size_t end = position;
            while (end < m_input.size() && !is_line_terminator(end))
                end = next_code_point(end);
            while (true) {
                if (next(end))
                    return true;
                if (end == position)
                    return false;
                do
                    --end;
                while (end > position && (static_cast<unsigned char>(m_input[end]) & 0xC0) == 0x80);
            }
        }

        case Node::Kind::Capture: {
            auto saved = m_captures[node.capture];
            auto close = [&](size_t end) {
                auto inner = m_captures[node.capture];
                m_captures[node.capture] = { position, end };
                if (next(end))
                    return true;
                m_captures[node.capture] = inner;
                return false;
            };
            if (match(node.children.front(), position, Continuation(close)))
                return true;
            m_captures[node.capture] = saved;
            return false;
        }

        case Node::Kind::Sequence:
            return match_sequence(node, 0, position, next);

        case Node::Kind::Alternation:
            for (const Node& alternative : node.children) {
                if (match(alternative, position, next))
                    return true;
            }
            return false;

        case Node::Kind::CharClass: {
            if (position >= m_input.size())
                return false;
            size_t end = next_code_point(position);
            if (end > m_input.size())
                return false;
            if (!class_matches(node, decode_at(position, end)))
                return false;
            return next(end);
        }

        case Node::Kind::StartAssertion:
            return position == 0 && next(position);

        case Node::Kind::EndAssertion:
            return position == m_input.size() && next(position);

        case Node::Kind::WordBoundary:
        case Node::Kind::NotWordBoundary: {
            bool before = position > 0 && is_word_character(m_input[position - 1]);
            bool after = position < m_input.size() && is_word_character(m_input[position]);
            bool boundary = before != after;
            if (boundary != (node.kind == Node::Kind::WordBoundary))
                return false;
            return next(position);
        }

        case Node::Kind::Repeat:
            return match_repeat(node, 0, position, next);
        }
        return false;
    }

    bool match_sequence(const Node& node, size_t index, size_t position, Continuation next)
    {
        if (index == node.children.size())
            return next(position);
        auto rest = [&](size_t end) { return match_sequence(node, index + 1, end, next); };
        return match(node.children[index], position, Continuation(rest));
    }

    // Repetition with the guard of regular expressions against empty
    // iterations: a greedy one tries one more iteration before stopping, a
    // lazy one the other way round.
    bool match_repeat(const Node& node, size_t count, size_t position, Continuation next)
    {
        auto again = [&](size_t end) {
            if (end == position && count >= node.min)
                return false;
            return match_repeat(node, count + 1, end, next);
        };
        const Node& item = node.children.front();
        if (!count && (item.kind == Node::Kind::CharClass || (item.kind == Node::Kind::Literal && item.text.size() == 1)))
            return match_single_character_repeat(node, position, next);
        bool may_stop = count >= node.min;
        bool may_go_on = count < node.max;
        if (!node.greedy && may_stop && next(position))
            return true;
        if (may_go_on && match(node.children.front(), position, Continuation(again)))
            return true;
        return node.greedy && may_stop && next(position);
    }

    // A repetition of one character has nothing to backtrack into, so the
    // lengths it may take are tried in a loop instead of by recursion.
    bool match_single_character_repeat(const Node& node, size_t position, Continuation next)
    {
        const Node& item = node.children.front();
        std::vector<size_t> ends { position };
        size_t end = position;
        while (ends.size() - 1 < node.max && end < m_input.size()) {
            size_t after = next_code_point(end);
            if (after > m_input.size())
                break;
            bool matched = item.kind == Node::Kind::Literal ? literal_at(item.text, end) : class_matches(item, decode_at(end, after));
            if (!matched)
                break;
            end = after;
            ends.push_back(end);
        }
        if (ends.size() - 1 < node.min)
            return false;
        if (node.greedy) {
            for (size_t i = ends.size(); i-- > node.min;) {
                if (next(ends[i]))
                    return true;
            }
            return false;
        }
        for (size_t i = node.min; i < ends.size(); ++i) {
            if (next(ends[i]))
                return true;
        }
        return false;
    }

    static bool is_word_character(char c)
    {
        return is_ascii_alphanumeric(static_cast<unsigned char>(c)) || c == '_';
    }

    char32_t decode_at(size_t position, size_t end) const
    {
        unsigned char lead = static_cast<unsigned char>(m_input[position]);
        if (end - position == 1)
            return lead;
        static constexpr unsigned char lead_masks[] = { 0, 0, 0x1F, 0x0F, 0x07 };
        char32_t c = lead & lead_masks[end - position];
        for (size_t i = position + 1; i < end; ++i)
            c = (c << 6) | (static_cast<unsigned char>(m_input[i]) & 0x3F);
        return c;
    }

    static bool in_ranges(const Node& node, char32_t c)
    {
        for (auto [low, high] : node.ranges) {
            if (c >= low && c <= high)
                return true;
        }
        return false;
    }

    // With case ignored, a character is in a class when it or its other
    // case is; the values matched are ASCII, where that is the whole of
    // case folding.
    bool class_matches(const Node& node, char32_t c) const
    {
        bool found = in_ranges(node, c);
        if (!found && m_ignore_case && c < 0x80 && is_ascii_alpha(c))
            found = in_ranges(node, c ^ 0x20);
        return found != node.negated;
    }

    bool stack_exhausted() const
    {
        char stack_mark;
        return reinterpret_cast<uintptr_t>(&stack_mark) < m_stack_floor;
    }

    std::string_view m_input;
    bool m_ignore_case;
    std::vector<std::pair<size_t, size_t>> m_captures;
    uintptr_t m_stack_floor { 0 };
    size_t m_steps { 0 };
    bool m_exhausted { false };
};

Node literal(std::string text)
{
    Node node;
    node.kind = Node::Kind::Literal;
    node.text = std::move(text);
    return node;
}

Node wrap(Node::Kind kind, Node child)
{
    Node node;
    node.kind = kind;
    node.children.push_back(std::move(child));
    return node;
}

Node capture(size_t index, Node child)
{
    Node node = wrap(Node::Kind::Capture, std::move(child));
    node.capture = index;
    return node;
}

Node repeat(Node child, size_t min, size_t max)
{
    Node node = wrap(Node::Kind::Repeat, std::move(child));
    node.min = min;
    node.max = max;
    return node;
}

Node repeat_for(PartModifier modifier, Node child)
{
    switch (modifier) {
    case PartModifier::Optional:
        return repeat(std::move(child), 0, 1);
    case PartModifier::ZeroOrMore:
        return repeat(std::move(child), 0, unbounded);
    case PartModifier::OneOrMore:
        return repeat(std::move(child), 1, unbounded);
    case PartModifier::None:
        break;
    }
    return child;
}

Node sequence(std::vector<Node> children)
{
    Node node;
    node.kind = Node::Kind::Sequence;
    node.children = std::move(children);
    return node;
}

} // namespace

ComponentMatcher::ComponentMatcher(ComponentMatcher&&) noexcept = default;
ComponentMatcher& ComponentMatcher::operator=(ComponentMatcher&&) noexcept = default;
ComponentMatcher::~ComponentMatcher() = default;

Result<ComponentMatcher> ComponentMatcher::compile(std::vector<Part> parts, const PatternOptions& options)
{
    ComponentMatcher matcher;
    matcher.m_ignore_case = options.ignore_case;
    matcher.m_pattern_string = generate_pattern_string(parts, options);

    std::vector<Node> nodes;
    size_t captures = 0;
    for (const Part& part : parts) {
        if (part.type == PartType::FixedText) {
            nodes.push_back(repeat_for(part.modifier, literal(part.value)));
            continue;
        }
        matcher.m_group_names.push_back(part.name);
        Node wildcard;
        switch (part.type) {
        case PartType::SegmentWildcard:
            wildcard.kind = Node::Kind::Segment;
            wildcard.text = options.delimiter;
            break;
        case PartType::FullWildcard:
            wildcard.kind = Node::Kind::Any;
            break;
        case PartType::Regexp: {
            matcher.m_has_regexp_groups = true;
            auto expression = parse_regexp(part.value, options.ignore_case);
            if (!expression)
                return expression.error();
            wildcard = std::move(expression.value());
            break;
        }
        case PartType::FixedText:
            break;
        }
        size_t index = captures++;
        if (part.prefix.empty() && part.suffix.empty()) {
            if (part.modifier == PartModifier::None || part.modifier == PartModifier::Optional)
                nodes.push_back(repeat_for(part.modifier, capture(index, std::move(wildcard))));
            else
                nodes.push_back(capture(index, repeat_for(part.modifier, std::move(wildcard))));
            continue;
        }
        if (part.modifier == PartModifier::None || part.modifier == PartModifier::Optional) {
            nodes.push_back(repeat_for(part.modifier, sequence({ literal(part.prefix), capture(index, std::move(wildcard)), literal(part.suffix) })));
            continue;
        }
        // "(?:P((?:R)(?:SP(?:R))*)S)" with "?" for zero or more.
        Node again = repeat(sequence({ literal(part.suffix + part.prefix), wildcard }), 0, unbounded);
        Node body = sequence({ literal(part.prefix), capture(index, sequence({ std::move(wildcard), std::move(again) })), literal(part.suffix) });
        nodes.push_back(part.modifier == PartModifier::ZeroOrMore ? repeat(std::move(body), 0, 1) : std::move(body));
    }
    matcher.m_capture_count = captures;

    // Shapes that need no backtracking: nothing, "*" alone, fixed text alone.
    if (parts.empty())
        matcher.m_shape = Shape::Empty;
    else if (parts.size() == 1 && parts[0].type == PartType::FullWildcard && parts[0].modifier == PartModifier::None
        && parts[0].prefix.empty() && parts[0].suffix.empty())
        matcher.m_shape = Shape::AnyString;
    else if (parts.size() == 1 && parts[0].type == PartType::FixedText && parts[0].modifier == PartModifier::None) {
        matcher.m_shape = Shape::FixedText;
        matcher.m_fixed_text = parts[0].value;
    } else {
        matcher.m_shape = Shape::General;
        matcher.m_root = std::make_unique<Node>(sequence(std::move(nodes)));
    }
    return matcher;
}

static bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    }
    return true;
}

static bool has_line_terminator(std::string_view input)
{
    return input.find_first_of("\r\n") != std::string_view::npos || input.find("\xE2\x80\xA8") != std::string_view::npos
        || input.find("\xE2\x80\xA9") != std::string_view::npos;
}

bool ComponentMatcher::matches(std::string_view input) const
{
    switch (m_shape) {
    case Shape::Empty:
        return input.empty();
    case Shape::AnyString:
        return !has_line_terminator(input);
    case Shape::FixedText:
        return m_ignore_case ? equal_ignoring_ascii_case(input, m_fixed_text) : input == m_fixed_text;
    case Shape::General:
        break;
    }
    Matcher matcher(input, m_ignore_case, m_capture_count);
    return matcher.match(*m_root);
}

std::optional<std::vector<std::optional<std::string>>> ComponentMatcher::exec(std::string_view input) const
{
    if (m_shape != Shape::General) {
        if (!matches(input))
            return std::nullopt;
        if (m_shape == Shape::AnyString)
            return std::vector<std::optional<std::string>> { std::string(input) };
        return std::vector<std::optional<std::string>> { };
    }
    Matcher matcher(input, m_ignore_case, m_capture_count);
    if (!matcher.match(*m_root))
        return std::nullopt;
    std::vector<std::optional<std::string>> groups;
    for (auto [begin, end] : matcher.captures()) {
        if (begin == unset)
            groups.push_back(std::nullopt);
        else
            groups.push_back(std::string(input.substr(begin, end - begin)));
    }
    return groups;
}

} // namespace platform::url_pattern
