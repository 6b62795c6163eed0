/*
 * Parses the regular expression of a pattern part, in the unicode-flag syntax, into a MatchNode
 * tree. RegexpParser is a recursive-descent parser over decoded code points that shares one
 * position: disjunction splits on "|", alternative collects terms up to "|" or ")", term reads an
 * assertion or an atom with its quantifier, and atom handles ".", non-capturing groups, classes,
 * escapes and literals. Each method leaves the position just after what it read. Syntax the tree
 * cannot express, such as capturing groups, lookarounds, back-references, property escapes, nested
 * or set-operation classes, counts above 1000 and non-ASCII text with ignored case, fails with a
 * "not supported" error rather than a syntax error.
 */
#include "url_pattern_regexp.h"
#include "url_pattern_text.h"

#include <algorithm>

namespace platform::url_pattern {

namespace {

using Ranges = std::vector<std::pair<char32_t, char32_t>>;

constexpr char32_t max_code_point = 0x10FFFF;
// Upper bound on explicit "{n,m}" counts; open-ended quantifiers use SIZE_MAX as their maximum
// instead.
constexpr size_t max_repetition = 1000;

Ranges digit_ranges() { return { { '0', '9' } }; }
// The ASCII word characters of "\w", in ascending order; also used by "\b" and "\B" through the
// node kinds.
Ranges word_ranges() { return { { '0', '9' }, { 'A', 'Z' }, { '_', '_' }, { 'a', 'z' } }; }
Ranges space_ranges()
{
    // WhiteSpace and LineTerminator of ECMAScript.
    return { { 0x09, 0x0D }, { 0x20, 0x20 }, { 0xA0, 0xA0 }, { 0x1680, 0x1680 }, { 0x2000, 0x200A }, { 0x2028, 0x2029 },
        { 0x202F, 0x202F }, { 0x205F, 0x205F }, { 0x3000, 0x3000 }, { 0xFEFF, 0xFEFF } };
}

// Sorts, then walks the ranges while `next` holds the lowest code point not yet covered, emitting
// each gap and finally the tail up to 0x10FFFF; e.g. {'0','9'} gives {0, 0x2F} and {0x3A,
// 0x10FFFF}, and overlapping input is handled by taking the maximum.
Ranges complement(Ranges ranges)
{
    std::sort(ranges.begin(), ranges.end());
    Ranges result;
    char32_t next = 0;
    for (auto [low, high] : ranges) {
        if (low > next)
            result.emplace_back(next, low - 1);
        next = std::max<char32_t>(next, high + 1);
    }
    if (next <= max_code_point)
        result.emplace_back(next, max_code_point);
    return result;
}

// Characters that cannot stand for themselves outside a class and that may be escaped to mean
// themselves.
bool is_syntax_character(char32_t c)
{
    return c == '^' || c == '$' || c == '\\' || c == '.' || c == '*' || c == '+' || c == '?' || c == '(' || c == ')' || c == '['
        || c == ']' || c == '{' || c == '}' || c == '|';
}

// Characters that may not appear unescaped inside a class.
bool is_class_set_syntax_character(char32_t c)
{
    return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' || c == '-' || c == '\\' || c == '|';
}

// Characters that are reserved when doubled inside a class, such as "&&" or "!!".
bool is_class_set_reserved_double_punctuator_char(char32_t c)
{
    return c == '&' || c == '!' || c == '#' || c == '$' || c == '%' || c == '*' || c == '+' || c == ',' || c == '.' || c == ':'
        || c == ';' || c == '<' || c == '=' || c == '>' || c == '?' || c == '@' || c == '^' || c == '`' || c == '~';
}

// Punctuators that may be escaped inside a class to mean themselves, e.g. "\-".
bool is_class_set_reserved_punctuator(char32_t c)
{
    return c == '&' || c == '-' || c == '!' || c == '#' || c == '%' || c == ',' || c == ':' || c == ';' || c == '<' || c == '='
        || c == '>' || c == '@' || c == '`' || c == '~';
}

// Returns -1 for anything that is not a hex digit, including the 0 that peek gives past the end.
int hex_value(char32_t c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

class RegexpParser {
public:
    RegexpParser(std::u32string source, bool ignore_case)
        : m_source(std::move(source))
        , m_ignore_case(ignore_case)
    {
    }

    // disjunction stops at a ")" it did not open, so any input left over means an unmatched ")".
    Result<MatchNode> run()
    {
        auto node = disjunction();
        if (!node)
            return node;
        if (!at_end())
            return syntax_error(); // an unmatched ")"
        return node;
    }

private:
    bool at_end() const { return m_position >= m_source.size(); }
    // Returns 0 past the end, which is also a valid code point, hence the at_end and has checks
    // next to comparisons elsewhere.
    char32_t peek(size_t ahead = 0) const { return m_position + ahead < m_source.size() ? m_source[m_position + ahead] : 0; }
    bool has(size_t ahead) const { return m_position + ahead < m_source.size(); }

    Error syntax_error() const { return make_error("invalid regular expression in URL pattern: " + encode_utf8(m_source)); }
    Error unsupported(std::string_view what) const
    {
        return make_error(std::string(what) + " in URL pattern expressions are not supported: " + encode_utf8(m_source));
    }

    // With ignored case only ASCII characters are accepted as literals and range bounds.
    Result<void> check_case_folding(char32_t c) const
    {
        if (m_ignore_case && c > 0x7F)
            return unsupported("non-ASCII characters with ignored case");
        return { };
    }

    static MatchNode literal_node(char32_t c)
    {
        MatchNode node;
        node.kind = MatchNode::Kind::Literal;
        append_utf8(node.text, c);
        return node;
    }
    static MatchNode class_node(Ranges ranges, bool negated)
    {
        MatchNode node;
        node.kind = MatchNode::Kind::CharClass;
        node.ranges = std::move(ranges);
        node.negated = negated;
        return node;
    }

    // Collects alternatives separated by "|"; one alternative is returned as is, and several
    // become an Alternation tried in source order, so "a|" ends with an empty Sequence that
    // matches the empty string.
    Result<MatchNode> disjunction()
    {
        std::vector<MatchNode> alternatives;
        while (true) {
            auto next = alternative();
            if (!next)
                return next;
            alternatives.push_back(std::move(next.value()));
            if (peek() != '|' || at_end())
                break;
            ++m_position;
        }
        if (alternatives.size() == 1)
            return std::move(alternatives.front());
        MatchNode node;
        node.kind = MatchNode::Kind::Alternation;
        node.children = std::move(alternatives);
        return node;
    }

    Result<MatchNode> alternative()
    {
        MatchNode sequence;
        sequence.kind = MatchNode::Kind::Sequence;
        // Stops at "|" or ")" without consuming it, leaving it to disjunction or the enclosing
        // group.
        while (!at_end() && peek() != '|' && peek() != ')') {
            auto next = term();
            if (!next)
                return next;
            sequence.children.push_back(std::move(next.value()));
        }
        return sequence;
    }

    Result<MatchNode> term()
    {
        char32_t c = peek();
        MatchNode assertion;
        // "^" and "$" and the word-boundary escapes become assertion nodes, which the check below
        // forbids from taking a quantifier.
        if (c == '^' || c == '$') {
            ++m_position;
            assertion.kind = c == '^' ? MatchNode::Kind::StartAssertion : MatchNode::Kind::EndAssertion;
        } else if (c == '\\' && (peek(1) == 'b' || peek(1) == 'B')) {
            assertion.kind = peek(1) == 'b' ? MatchNode::Kind::WordBoundary : MatchNode::Kind::NotWordBoundary;
            m_position += 2;
        } else {
            auto atom_node = atom();
            if (!atom_node)
                return atom_node;
            return quantified(std::move(atom_node.value()));
        }
        // Assertions take no quantifier with the unicode flags.
        if (!at_end() && (peek() == '*' || peek() == '+' || peek() == '?' || peek() == '{'))
            return syntax_error();
        return assertion;
    }

    // Wraps the atom in a Repeat when a quantifier follows, else returns it unchanged; e.g.
    // "a{2,}" gives min 2 and max SIZE_MAX, "a{3}" gives 3 and 3, and a trailing "?" makes it
    // lazy.
    Result<MatchNode> quantified(MatchNode atom)
    {
        if (at_end())
            return atom;
        size_t min;
        size_t max;
        char32_t c = peek();
        if (c == '*') {
            min = 0;
            max = SIZE_MAX;
            ++m_position;
        } else if (c == '+') {
            min = 1;
            max = SIZE_MAX;
            ++m_position;
        } else if (c == '?') {
            min = 0;
            max = 1;
            ++m_position;
        } else if (c == '{') {
            ++m_position;
            auto low = number();
            if (!low)
                return syntax_error();
            // "{n}" fixes both bounds; only a following "," changes the maximum.
            min = max = *low;
            if (peek() == ',') {
                ++m_position;
                if (peek() == '}')
                    max = SIZE_MAX;
                else {
                    auto high = number();
                    if (!high)
                        return syntax_error();
                    max = *high;
                }
            }
            // Anything else before the "}", such as "{2,x}", or a missing "}" is a syntax error.
            if (peek() != '}' || at_end())
                return syntax_error();
            ++m_position;
            if (min > max)
                return syntax_error();
            // A huge count such as "{99999999999999999999}" is capped by number() below SIZE_MAX,
            // so it never reads as unbounded and is rejected here.
            if (min > max_repetition || (max != SIZE_MAX && max > max_repetition))
                return unsupported("repetition counts above 1000");
        } else
            return atom;
        bool greedy = true;
        if (!at_end() && peek() == '?') {
            greedy = false;
            ++m_position;
        }
        MatchNode node;
        node.kind = MatchNode::Kind::Repeat;
        node.min = min;
        node.max = max;
        node.greedy = greedy;
        node.children.push_back(std::move(atom));
        return node;
    }

    std::optional<size_t> number()
    {
        size_t start = m_position;
        size_t value = 0;
        while (!at_end() && is_ascii_digit(peek())) {
            // Clamping at SIZE_MAX / 20 on each step keeps value * 10 + 9 below SIZE_MAX, so long
            // digit runs cannot overflow.
            value = std::min<size_t>(value * 10 + (peek() - '0'), SIZE_MAX / 20);
            ++m_position;
        }
        if (m_position == start)
            return std::nullopt;
        return value;
    }

    Result<MatchNode> atom()
    {
        char32_t c = peek();
        if (c == '.') {
            ++m_position;
            // "." matches any code point except "\n", "\r", U+2028 and U+2029, so it is built as a
            // negated class.
            return class_node({ { '\n', '\n' }, { '\r', '\r' }, { 0x2028, 0x2029 } }, true);
        }
        // Only "(?:" groups are accepted, and the inner node is returned without a wrapper, so
        // "(?:ab)*" repeats the inner Sequence.
        if (c == '(') {
            if (peek(1) != '?')
                return unsupported("capturing groups");
            if (peek(2) != ':')
                return unsupported("lookaround assertions and named groups");
            m_position += 3;
            auto inner = disjunction();
            if (!inner)
                return inner;
            if (at_end() || peek() != ')')
                return syntax_error();
            ++m_position;
            return inner;
        }
        if (c == '[')
            return character_class();
        if (c == '\\')
            return atom_escape();
        // A lone quantifier, ")", "]", "{" or "}" is an error with the
        // unicode flags.
        if (is_syntax_character(c))
            return syntax_error();
        // Any other code point, after the case check, is a literal matched as its UTF-8 text.
        ++m_position;
        if (auto checked = check_case_folding(c); !checked)
            return checked.error();
        return literal_node(c);
    }

    // After "\": a character, or a class escape when `classes` is given.
    Result<char32_t> character_escape(bool in_class)
    {
        // Consumes the escape letter and any digits after it. After "\c" a letter maps to its
        // value modulo 32, e.g. "\cJ" is 0x4A % 32 = 10, a line feed; "\0" must not be followed by
        // a digit; "\x41" takes exactly two hex digits and gives 0x41.
        char32_t c = peek();
        if (at_end())
            return syntax_error();
        ++m_position;
        switch (c) {
        case 'f':
            return char32_t('\f');
        case 'n':
            return char32_t('\n');
        case 'r':
            return char32_t('\r');
        case 't':
            return char32_t('\t');
        case 'v':
            return char32_t('\v');
        case 'c':
            if (is_ascii_alpha(peek()) && !at_end()) {
                char32_t letter = peek();
                ++m_position;
                return char32_t(letter % 32);
            }
            return syntax_error();
        case '0':
            if (is_ascii_digit(peek()) && !at_end())
                return syntax_error();
            return char32_t(0);
        case 'x': {
            int high = hex_value(peek());
            int low = hex_value(peek(1));
            if (!has(1) || high < 0 || low < 0)
                return syntax_error();
            m_position += 2;
            return char32_t(high * 16 + low);
        }
        case 'u':
            return unicode_escape();
        default:
            break;
        }
        // Digits 1 to 9, "\k" and property escapes are recognised only to report them as
        // unsupported.
        if (c >= '1' && c <= '9')
            return unsupported("back-references");
        if (c == 'k')
            return unsupported("named back-references");
        if (c == 'p' || c == 'P')
            return unsupported("property escapes");
        // Identity escapes are limited to syntax characters and "/", and inside a class also "\b"
        // for backspace (0x08) and the reserved punctuators; any other letter is a syntax error.
        if (is_syntax_character(c) || c == '/')
            return c;
        if (in_class && c == 'b')
            return char32_t('\b');
        if (in_class && is_class_set_reserved_punctuator(c))
            return c;
        return syntax_error();
    }

    Result<char32_t> unicode_escape()
    {
        if (peek() == '{' && !at_end()) {
            ++m_position;
            uint32_t value = 0;
            size_t digits = 0;
            while (!at_end() && hex_value(peek()) >= 0) {
                value = value * 16 + static_cast<uint32_t>(hex_value(peek()));
                if (value > max_code_point)
                    return syntax_error();
                ++digits;
                ++m_position;
            }
            if (!digits || at_end() || peek() != '}')
                return syntax_error();
            ++m_position;
            return char32_t(value);
        }
        auto four = [&]() -> std::optional<uint32_t> {
            uint32_t value = 0;
            for (size_t i = 0; i < 4; ++i) {
                int digit = hex_value(peek(i));
                if (!has(i) || digit < 0)
                    return std::nullopt;
                value = value * 16 + static_cast<uint32_t>(digit);
            }
            return value;
        };
        auto lead = four();
        if (!lead)
            return syntax_error();
        m_position += 4;
        if (*lead >= 0xD800 && *lead <= 0xDBFF && peek() == '\\' && peek(1) == 'u') {
            size_t saved = m_position;
            m_position += 2;
            auto trail = four();
            if (trail && *trail >= 0xDC00 && *trail <= 0xDFFF) {
                m_position += 4;
                return char32_t(0x10000 + ((*lead - 0xD800) << 10) + (*trail - 0xDC00));
            }
            m_position = saved;
        }
        return char32_t(*lead);
    }

    // "\d", "\w", "\s" and their complements, if one is next.
    std::optional<Ranges> class_escape()
    {
        // Only looks at the letter; callers consume it when they use the result.
        switch (peek()) {
        case 'd':
            return digit_ranges();
        case 'D':
            return complement(digit_ranges());
        case 'w':
            return word_ranges();
        case 'W':
            return complement(word_ranges());
        case 's':
            return space_ranges();
        case 'S':
            return complement(space_ranges());
        default:
            return std::nullopt;
        }
    }

    // A class escape becomes a CharClass without the case check; any other escape becomes a
    // Literal subject to it.
    Result<MatchNode> atom_escape()
    {
        ++m_position; // "\"
        if (auto ranges = class_escape(); ranges && !at_end()) {
            ++m_position;
            return class_node(std::move(*ranges), false);
        }
        auto c = character_escape(false);
        if (!c)
            return c.error();
        if (auto checked = check_case_folding(c.value()); !checked)
            return checked.error();
        return literal_node(c.value());
    }

    // One character of a class, or nothing when a class escape stood there
    // (its ranges are added to `ranges`).
    Result<std::optional<char32_t>> class_set_character(Ranges& ranges)
    {
        // Inside a class, "\q", nested "[" and "&&" are unsupported, other doubled reserved
        // punctuators such as "!!" are syntax errors, and any other character stands for itself.
        char32_t c = peek();
        if (c == '\\') {
            ++m_position;
            if (peek() == 'q' && !at_end())
                return unsupported("string alternatives in classes");
            if (auto escaped = class_escape(); escaped && !at_end()) {
                ++m_position;
                ranges.insert(ranges.end(), escaped->begin(), escaped->end());
                return std::optional<char32_t>();
            }
            auto escaped_char = character_escape(true);
            if (!escaped_char)
                return escaped_char.error();
            return std::optional<char32_t>(escaped_char.value());
        }
        if (c == '[')
            return unsupported("nested classes");
        if (is_class_set_syntax_character(c))
            return syntax_error();
        if (is_class_set_reserved_double_punctuator_char(c) && peek(1) == c && has(1)) {
            if (c == '&')
                return unsupported("class intersections");
            return syntax_error();
        }
        ++m_position;
        return std::optional<char32_t>(c);
    }

    Result<MatchNode> character_class()
    {
        ++m_position; // "["
        bool negated = false;
        // "^" is a negation only as the first character after "["; the resulting node matches code
        // points outside the listed ranges.
        if (peek() == '^' && !at_end()) {
            negated = true;
            ++m_position;
        }
        Ranges ranges;
        while (true) {
            if (at_end())
                return syntax_error();
            if (peek() == ']') {
                ++m_position;
                break;
            }
            // Two hyphens are read as a subtraction anywhere in the class, before any character is
            // taken.
            if (peek() == '-' && peek(1) == '-' && has(1))
                return unsupported("class subtractions");
            auto first = class_set_character(ranges);
            if (!first)
                return first.error();
            // A class escape has already merged its ranges, so nothing more is added for this
            // step.
            if (!first.value())
                continue;
            char32_t low = *first.value();
            char32_t high = low;
            // "a-z" forms a range; a range end that is a class escape, or one below its start such
            // as "z-a", is a syntax error.
            if (peek() == '-' && has(1) && peek(1) != '-') {
                ++m_position;
                Ranges escape_ranges;
                auto second = class_set_character(escape_ranges);
                if (!second)
                    return second.error();
                if (!second.value())
                    return syntax_error(); // a range may not end in a class escape
                high = *second.value();
                if (high < low)
                    return syntax_error();
            }
            // Checking only the two bounds is enough, since a range containing a non-ASCII code
            // point has a non-ASCII upper bound.
            if (auto checked = check_case_folding(low); !checked)
                return checked.error();
            if (auto checked = check_case_folding(high); !checked)
                return checked.error();
            ranges.emplace_back(low, high);
        }
        return class_node(std::move(ranges), negated);
    }

    std::u32string m_source;
    bool m_ignore_case;
    // Index into m_source in code points, advanced by every parsing method.
    size_t m_position { 0 };
};

} // namespace

// Decodes the source into code points first, so the parser and its error messages work in whole
// code points.
Result<MatchNode> parse_regexp(std::string_view source, bool ignore_case)
{
    auto code_points = decode_utf8(source);
    if (!code_points)
        return make_error("URL pattern expression is not valid UTF-8");
    return RegexpParser(std::move(*code_points), ignore_case).run();
}

} // namespace platform::url_pattern
