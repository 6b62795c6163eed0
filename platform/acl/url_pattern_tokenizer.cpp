/*
 * Splits a decoded pattern string into tokens: modifiers, escaped characters, braces, ":name"
 * groups, "(...)" custom expressions, plain characters and a closing End token. The Tokenizer
 * walks the code points with two cursors: m_index marks the start of the current token and
 * m_next_index sits just past the last code point read. add_token records a token at m_index and
 * then moves m_index on. Under the strict policy a malformed piece stops the run with an error
 * naming its code point position; otherwise process_error turns it into an InvalidChar token and
 * scanning goes on.
 */
#include "url_pattern_parser.h"
#include "url_pattern_text.h"

#include <unicode/uchar.h>

namespace platform::url_pattern {

// '$' and '_' are allowed anywhere. Otherwise the first code point needs ICU's ID_Start property
// and later ones need ID_Continue, with ZWNJ (0x200C) and ZWJ (0x200D) also accepted.
bool is_valid_name_code_point(char32_t c, bool first)
{
    if (c == '$' || c == '_')
        return true;
    if (first)
        return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_START);
    return c == 0x200C || c == 0x200D || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_CONTINUE);
}

namespace {

class Tokenizer {
public:
    Tokenizer(std::u32string_view input, TokenizePolicy policy)
        : m_input(input)
        , m_policy(policy)
    {
    }

    Result<std::vector<Token>> run();

private:
    // The token's position is m_index while its value may start elsewhere, so a Name token sits at
    // its ':' but holds only the name.
    void add_token(TokenType type, size_t next_position, size_t value_position, size_t value_length)
    {
        m_tokens.push_back(Token { type, m_index, std::u32string(m_input.substr(value_position, value_length)) });
        m_index = next_position;
    }
    void add_token_with_default_length(TokenType type, size_t next_position, size_t value_position)
    {
        add_token(type, next_position, value_position, next_position - value_position);
    }
    void add_token_with_default_position_and_length(TokenType type)
    {
        add_token_with_default_length(type, m_next_index, m_index);
    }
    // False when the policy is strict: the caller then fails.
    bool process_error(size_t next_position, size_t value_position)
    {
        if (m_policy == TokenizePolicy::Strict)
            return false;
        add_token_with_default_length(TokenType::InvalidChar, next_position, value_position);
        return true;
    }
    char32_t seek_and_get_next(size_t index)
    {
        m_next_index = index;
        return get_next();
    }
    // There is no bounds check here: each caller has already confirmed that m_next_index is below
    // the input length.
    char32_t get_next() { return m_input[m_next_index++]; }

    std::u32string_view m_input;
    TokenizePolicy m_policy;
    std::vector<Token> m_tokens;
    size_t m_index { 0 };
    size_t m_next_index { 0 };
};

static Error tokenize_error(size_t position)
{
    return make_error("invalid pattern syntax at code point " + std::to_string(position));
}

Result<std::vector<Token>> Tokenizer::run()
{
    const size_t length = m_input.size();
    while (m_index < length) {
        char32_t c = seek_and_get_next(m_index);
        if (c == '*') {
            add_token_with_default_position_and_length(TokenType::Asterisk);
            continue;
        }
        if (c == '+' || c == '?') {
            add_token_with_default_position_and_length(TokenType::OtherModifier);
            continue;
        }
        if (c == '\\') {
            // A trailing backslash has nothing to escape. In lenient mode the InvalidChar token
            // covers only the backslash.
            if (m_index == length - 1) {
                if (!process_error(m_next_index, m_index))
                    return tokenize_error(m_index);
                continue;
            }
            // The EscapedChar value is the escaped code point alone, so "\*" gives "*".
            size_t escaped_index = m_next_index;
            get_next();
            add_token_with_default_length(TokenType::EscapedChar, m_next_index, escaped_index);
            continue;
        }
        if (c == '{') {
            add_token_with_default_position_and_length(TokenType::Open);
            continue;
        }
        if (c == '}') {
            add_token_with_default_position_and_length(TokenType::Close);
            continue;
        }
        if (c == ':') {
            size_t name_position = m_next_index;
            size_t name_start = name_position;
            while (name_position < length) {
                char32_t n = seek_and_get_next(name_position);
                // The first code point that cannot continue the name stops the scan without being
                // consumed.
                if (!is_valid_name_code_point(n, name_position == name_start))
                    break;
                name_position = m_next_index;
            }
            // This is a ':' with no valid name after it, and the error token covers only the ':'.
            if (name_position <= name_start) {
                if (!process_error(name_start, m_index))
                    return tokenize_error(m_index);
                continue;
            }
            add_token_with_default_length(TokenType::Name, name_position, name_start);
            continue;
        }
        if (c == '(') {
            size_t depth = 1;
            size_t regexp_position = m_next_index;
            size_t regexp_start = regexp_position;
            bool error = false;
            while (regexp_position < length) {
                char32_t r = seek_and_get_next(regexp_position);
                // Non-ASCII code points are refused anywhere in the expression, and so is '?' as
                // its first code point. So "(?:a)" fails at top level, while "(a(?:b))" passes.
                if (r > 0x7F || (regexp_position == regexp_start && r == '?')) {
                    error = true;
                    break;
                }
                // A backslash and the code point after it are skipped together, so "\)" does not
                // close the group.
                if (r == '\\') {
                    if (regexp_position == length - 1) {
                        error = true;
                        break;
                    }
                    char32_t escaped = get_next();
                    if (escaped > 0x7F) {
                        error = true;
                        break;
                    }
                    regexp_position = m_next_index;
                    continue;
                }
                if (r == ')') {
                    --depth;
                    if (!depth) {
                        regexp_position = m_next_index;
                        break;
                    }
                } else if (r == '(') {
                    ++depth;
                    if (regexp_position == length - 1) {
                        error = true;
                        break;
                    }
                    // Peeks at the code point after '(' and then rewinds, so the '?' is read again
                    // on the next pass, where it is no longer first.
                    size_t temporary_position = m_next_index;
                    // Capturing groups inside a custom expression are not
                    // allowed: only "(?" may open a nested group.
                    if (get_next() != '?') {
                        error = true;
                        break;
                    }
                    m_next_index = temporary_position;
                }
                regexp_position = m_next_index;
            }
            if (error) {
                // The InvalidChar token covers only the '(' and scanning resumes right after it.
                if (!process_error(regexp_start, m_index))
                    return tokenize_error(m_index);
                continue;
            }
            if (depth) {
                if (!process_error(regexp_start, m_index))
                    return tokenize_error(m_index);
                continue;
            }
            // regexp_position is past the closing ')', which is left out. For example, "(\d+)" at
            // 0 has start 1 and ends at 5, giving length 3 and the value "\d+".
            size_t regexp_length = regexp_position - regexp_start - 1;
            if (!regexp_length) {
                if (!process_error(regexp_start, m_index))
                    return tokenize_error(m_index);
                continue;
            }
            add_token(TokenType::Regexp, regexp_position, regexp_start, regexp_length);
            continue;
        }
        // Anything else, including a lone ')', is a plain Char.
        add_token_with_default_position_and_length(TokenType::Char);
    }
    // The End token sits at the input length with an empty value.
    add_token_with_default_length(TokenType::End, m_index, m_index);
    return std::move(m_tokens);
}

} // namespace

Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy)
{
    return Tokenizer(input, policy).run();
}

} // namespace platform::url_pattern
