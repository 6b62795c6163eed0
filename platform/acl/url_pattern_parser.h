// The URL Pattern Standard's tokenizer and pattern parser: a pattern string
// becomes a list of parts (fixed text, named or numbered wildcards, custom
// regular expressions), each with its modifier.
#pragma once

#include "platform/result.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::url_pattern {

enum class TokenType { Open, Close, Regexp, Name, Char, EscapedChar, OtherModifier, Asterisk, End, InvalidChar };

struct Token {
    TokenType type { TokenType::End };
    size_t index { 0 }; // in code points
    std::u32string value;
};

enum class TokenizePolicy { Strict, Lenient };

Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy);

enum class PartType { FixedText, Regexp, SegmentWildcard, FullWildcard };
enum class PartModifier { None, Optional, ZeroOrMore, OneOrMore };

struct Part {
    PartType type { PartType::FixedText };
    std::string value; // fixed text, or the regular expression of a Regexp part
    PartModifier modifier { PartModifier::None };
    std::string name;
    std::string prefix;
    std::string suffix;
};

struct PatternOptions {
    std::string delimiter; // one code point or empty
    std::string prefix; // one code point or empty
    bool ignore_case { false };
};

// Canonicalizes fixed text of one component, or fails.
using EncodingCallback = std::function<Result<std::string>(std::string_view)>;

Result<std::vector<Part>> parse_pattern_string(std::string_view input, const PatternOptions&, const EncodingCallback&);

// The pattern string that the standard generates back from a part list.
std::string generate_pattern_string(const std::vector<Part>&, const PatternOptions&);

// "[^" + escaped delimiter + "]+?": what a segment wildcard stands for.
std::string segment_wildcard_regexp(const PatternOptions&);
inline constexpr std::string_view full_wildcard_regexp { ".*" };

bool is_valid_name_code_point(char32_t, bool first);

} // namespace platform::url_pattern
