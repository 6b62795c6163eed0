/*
 * Turns a pattern string into a list of parts and generates a pattern string back from such a
 * list. parse_pattern_string decodes the UTF-8 input, tokenizes it strictly and hands the tokens
 * to PatternParser, which reads them once from left to right. Plain characters collect in a
 * pending buffer that becomes one FixedText part, run through the encoding callback, when a name,
 * wildcard, regexp or group follows or the End token is reached. Each non-fixed part gets a name
 * that must be unique, with a running number used when none is given. generate_pattern_string
 * reverses this, adding braces and escapes wherever the plain form would parse back into different
 * parts.
 */
#include "url_pattern_parser.h"
#include "url_pattern_text.h"

#include <set>

namespace platform::url_pattern {

// Used both to classify parsed parts and to write numbered segment wildcards back out; with
// delimiter "/" it yields "[^/]+?".
std::string segment_wildcard_regexp(const PatternOptions& options)
{
    return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

namespace {

class PatternParser {
public:
    PatternParser(std::vector<Token> tokens, const PatternOptions& options, const EncodingCallback& encode)
        : m_tokens(std::move(tokens))
        , m_options(options)
        , m_encode(encode)
        , m_segment_wildcard_regexp(segment_wildcard_regexp(options))
    {
    }

    Result<std::vector<Part>> run();

private:
    // Advances only when the type matches and leaves the position unchanged otherwise, so callers
    // can try several token types in turn.
    const Token* try_consume(TokenType type)
    {
        const Token& next = m_tokens[m_index];
        if (next.type != type)
            return nullptr;
        ++m_index;
        return &next;
    }
    const Token* try_consume_modifier()
    {
        if (auto* token = try_consume(TokenType::OtherModifier))
            return token;
        return try_consume(TokenType::Asterisk);
    }
    // "*" counts as the part's pattern only when no name came before it; after a name it is left
    // for try_consume_modifier, so ":a*" is name a with the ZeroOrMore modifier.
    const Token* try_consume_regexp_or_wildcard(const Token* name)
    {
        auto* token = try_consume(TokenType::Regexp);
        if (!name && !token)
            token = try_consume(TokenType::Asterisk);
        return token;
    }
    // Reads the plain and escaped characters inside a "{...}" group up to the first token of
    // another kind; an empty result means the group has no text there.
    std::u32string consume_text()
    {
        std::u32string result;
        while (true) {
            auto* token = try_consume(TokenType::Char);
            if (!token)
                token = try_consume(TokenType::EscapedChar);
            if (!token)
                break;
            result += token->value;
        }
        return result;
    }
    Result<void> maybe_add_part_from_pending_fixed_value();
    Result<void> add_part(const std::u32string& prefix, const Token* name, const Token* regexp_or_wildcard, const std::u32string& suffix, const Token* modifier);

    std::vector<Token> m_tokens;
    const PatternOptions& m_options;
    const EncodingCallback& m_encode;
    std::string m_segment_wildcard_regexp;
    std::vector<Part> m_parts;
    // Fixed code points read but not yet turned into a part; flushed by
    // maybe_add_part_from_pending_fixed_value.
    std::u32string m_pending_fixed_value;
    size_t m_index { 0 };
    // Source of the names "0", "1", ... for parts without a name, in order of appearance;
    // FixedText parts take no number.
    size_t m_next_numeric_name { 0 };
    // Every name given out so far, so a repeated name fails the parse.
    std::set<std::string> m_names;
};

// Adds the pending text as one FixedText part with no modifier, or nothing when the buffer is
// empty; the buffer is cleared only after the callback succeeds.
Result<void> PatternParser::maybe_add_part_from_pending_fixed_value()
{
    if (m_pending_fixed_value.empty())
        return { };
    auto encoded = m_encode(encode_utf8(m_pending_fixed_value));
    if (!encoded)
        return encoded.error();
    m_pending_fixed_value.clear();
    m_parts.push_back(Part { PartType::FixedText, std::move(encoded.value()), PartModifier::None, { }, { }, { } });
    return { };
}

Result<void> PatternParser::add_part(const std::u32string& prefix, const Token* name_token, const Token* regexp_or_wildcard, const std::u32string& suffix, const Token* modifier_token)
{
    PartModifier modifier = PartModifier::None;
    if (modifier_token) {
        if (modifier_token->value == U"?")
            modifier = PartModifier::Optional;
        else if (modifier_token->value == U"*")
            modifier = PartModifier::ZeroOrMore;
        else if (modifier_token->value == U"+")
            modifier = PartModifier::OneOrMore;
    }
    // A group with no name, regexp or modifier only extends the pending text, so "ab{c}d" yields a
    // single FixedText part "abcd".
    if (!name_token && !regexp_or_wildcard && modifier == PartModifier::None) {
        m_pending_fixed_value += prefix;
        return { };
    }
    if (auto added = maybe_add_part_from_pending_fixed_value(); !added)
        return added;
    // A group such as "{abc}?" has text and a modifier but no pattern: the earlier pending text is
    // flushed first, so the modifier applies only to "abc"; an empty prefix adds nothing.
    if (!name_token && !regexp_or_wildcard) {
        if (prefix.empty())
            return { };
        auto encoded = m_encode(encode_utf8(prefix));
        if (!encoded)
            return encoded.error();
        m_parts.push_back(Part { PartType::FixedText, std::move(encoded.value()), modifier, { }, { }, { } });
        return { };
    }
    std::string regexp_value;
    if (!regexp_or_wildcard)
        regexp_value = m_segment_wildcard_regexp;
    else if (regexp_or_wildcard->type == TokenType::Asterisk)
        regexp_value = full_wildcard_regexp;
    else
        regexp_value = encode_utf8(regexp_or_wildcard->value);

    // A regexp identical to either wildcard becomes that wildcard type with an empty value, so
    // "(.*)" and "*" give the same part.
    PartType type = PartType::Regexp;
    if (regexp_value == m_segment_wildcard_regexp) {
        type = PartType::SegmentWildcard;
        regexp_value.clear();
    } else if (regexp_value == full_wildcard_regexp) {
        type = PartType::FullWildcard;
        regexp_value.clear();
    }

    std::string name;
    if (name_token)
        name = encode_utf8(name_token->value);
    else
        name = std::to_string(m_next_numeric_name++);
    if (!m_names.insert(name).second)
        return make_error("duplicate group name in pattern: " + name);

    auto encoded_prefix = m_encode(encode_utf8(prefix));
    if (!encoded_prefix)
        return encoded_prefix.error();
    auto encoded_suffix = m_encode(encode_utf8(suffix));
    if (!encoded_suffix)
        return encoded_suffix.error();
    m_parts.push_back(Part { type, std::move(regexp_value), modifier, std::move(name), std::move(encoded_prefix.value()), std::move(encoded_suffix.value()) });
    return { };
}

Result<std::vector<Part>> PatternParser::run()
{
    // With an invalid or empty option prefix this is empty, and since a Char token is never empty,
    // every Char before a name goes to fixed text.
    const std::u32string prefix_code_point = decode_utf8(m_options.prefix).value_or(U"");
    while (m_index < m_tokens.size()) {
        const Token* char_token = try_consume(TokenType::Char);
        const Token* name_token = try_consume(TokenType::Name);
        const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
        if (name_token || regexp_or_wildcard) {
            std::u32string prefix;
            if (char_token)
                prefix = char_token->value;
            // Only the options' prefix character can serve as a part's prefix; with prefix "/",
            // "/:id" keeps "/" as the prefix, while "-:id" moves "-" into the pending text.
            if (!prefix.empty() && prefix != prefix_code_point) {
                m_pending_fixed_value += prefix;
                prefix.clear();
            }
            if (auto added = maybe_add_part_from_pending_fixed_value(); !added)
                return added.error();
            const Token* modifier = try_consume_modifier();
            if (auto added = add_part(prefix, name_token, regexp_or_wildcard, U"", modifier); !added)
                return added.error();
            continue;
        }
        // A Char consumed above that did not lead into a name or regexp is still fixed text.
        const Token* fixed_token = char_token;
        if (!fixed_token)
            fixed_token = try_consume(TokenType::EscapedChar);
        if (fixed_token) {
            m_pending_fixed_value += fixed_token->value;
            continue;
        }
        if (try_consume(TokenType::Open)) {
            std::u32string prefix = consume_text();
            const Token* group_name = try_consume(TokenType::Name);
            const Token* group_regexp = try_consume_regexp_or_wildcard(group_name);
            std::u32string suffix = consume_text();
            if (!try_consume(TokenType::Close))
                return make_error("pattern group is not closed");
            const Token* modifier = try_consume_modifier();
            if (auto added = add_part(prefix, group_name, group_regexp, suffix, modifier); !added)
                return added.error();
            continue;
        }
        // Any other token ends the pending text; only End is accepted here, so a stray Close or
        // modifier fails the parse.
        if (auto added = maybe_add_part_from_pending_fixed_value(); !added)
            return added.error();
        if (!try_consume(TokenType::End))
            return make_error("unexpected token in pattern");
    }
    return std::move(m_parts);
}

static std::string modifier_text(PartModifier modifier)
{
    switch (modifier) {
    case PartModifier::Optional:
        return "?";
    case PartModifier::ZeroOrMore:
        return "*";
    case PartModifier::OneOrMore:
        return "+";
    case PartModifier::None:
        break;
    }
    return { };
}

// Both helpers return 0 for empty or invalid UTF-8 text, which callers treat as having no code
// point.
static char32_t first_code_point(std::string_view text)
{
    auto decoded = decode_utf8(text);
    return decoded && !decoded->empty() ? decoded->front() : 0;
}

static char32_t last_code_point(std::string_view text)
{
    auto decoded = decode_utf8(text);
    return decoded && !decoded->empty() ? decoded->back() : 0;
}

} // namespace

Result<std::vector<Part>> parse_pattern_string(std::string_view input, const PatternOptions& options, const EncodingCallback& encode)
{
    auto code_points = decode_utf8(input);
    if (!code_points)
        return make_error("pattern is not valid UTF-8");
    auto tokens = tokenize(*code_points, TokenizePolicy::Strict);
    if (!tokens)
        return tokens.error();
    return PatternParser(std::move(tokens.value()), options, encode).run();
}

std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options)
{
    std::string result;
    const char32_t prefix_code_point = first_code_point(options.prefix);
    for (size_t index = 0; index < parts.size(); ++index) {
        const Part& part = parts[index];
        const Part* previous = index ? &parts[index - 1] : nullptr;
        const Part* next = index + 1 < parts.size() ? &parts[index + 1] : nullptr;
        // Fixed text with a modifier is wrapped in braces so the modifier covers all of it rather
        // than the last character.
        if (part.type == PartType::FixedText) {
            if (part.modifier == PartModifier::None) {
                result += escape_pattern_string(part.value);
                continue;
            }
            // Appended piece by piece: as one '"{" + ... + "}"' expression GCC 12
            // misreads the inlined copies as overlapping (-Wrestrict) in optimised builds.
            result += '{';
            result += escape_pattern_string(part.value);
            result += '}';
            result += modifier_text(part.modifier);
            continue;
        }
        // Names starting with an ASCII digit are numbered ones and are written without ":name"; an
        // empty name also counts as custom.
        bool custom_name = part.name.empty() || !is_ascii_digit(static_cast<unsigned char>(part.name[0]));
        // Parsing takes only the options' prefix without braces, so any suffix or any other prefix
        // needs them.
        bool needs_grouping = !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
        // A bare ":name" followed by text that could continue the name, or by a numbered part
        // written as "(...)", would read back differently; e.g. ":a" then fixed "b" would parse as
        // ":ab", so it becomes "{:a}b".
        if (!needs_grouping && custom_name && part.type == PartType::SegmentWildcard && part.modifier == PartModifier::None
            && next && next->prefix.empty() && next->suffix.empty()) {
            if (next->type == PartType::FixedText)
                needs_grouping = is_valid_name_code_point(first_code_point(next->value), false);
            else
                needs_grouping = !next->name.empty() && is_ascii_digit(static_cast<unsigned char>(next->name[0]));
        }
        // If the preceding fixed text ends in the prefix character, an unbraced part would take
        // that character as its prefix on re-parse; e.g. fixed "/" then ":id" without a prefix
        // becomes "/{:id}".
        if (!needs_grouping && part.prefix.empty() && previous && previous->type == PartType::FixedText
            && prefix_code_point && last_code_point(previous->value) == prefix_code_point)
            needs_grouping = true;
        if (needs_grouping)
            result += "{";
        result += escape_pattern_string(part.prefix);
        if (custom_name)
            result += ":" + part.name;
        if (part.type == PartType::Regexp)
            result += "(" + part.value + ")";
        else if (part.type == PartType::SegmentWildcard && !custom_name)
            result += "(" + segment_wildcard_regexp(options) + ")";
        else if (part.type == PartType::FullWildcard) {
            // A numbered full wildcard may be written as "*" only where it cannot follow an
            // unmodified part directly, since there "*" would be read as that part's modifier;
            // otherwise "(.*)" is written.
            if (!custom_name && (!previous || previous->type == PartType::FixedText || previous->modifier != PartModifier::None || needs_grouping || !part.prefix.empty()))
                result += "*";
            else
                result += "(" + std::string(full_wildcard_regexp) + ")";
        }
        // A suffix starting with a name character is escaped so it does not join the name; e.g.
        // name a with suffix "b" gives "{:a\b}".
        if (part.type == PartType::SegmentWildcard && custom_name && !part.suffix.empty() && is_valid_name_code_point(first_code_point(part.suffix), false))
            result += "\\";
        result += escape_pattern_string(part.suffix);
        if (needs_grouping)
            result += "}";
        result += modifier_text(part.modifier);
    }
    return result;
}

} // namespace platform::url_pattern
