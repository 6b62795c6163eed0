#include "platform/url_pattern.h"

#include "url_pattern_canonicalize.h"
#include "url_pattern_matcher.h"
#include "url_pattern_parser.h"
#include "url_pattern_text.h"

#include <array>

namespace platform {

using namespace url_pattern;

namespace {

// These values index the matchers vector, UrlPatternResult and the url_components array alike, so
// their order must stay in step with the add calls in compile.
enum ComponentIndex : size_t { Protocol, Username, Password, Hostname, Port, Pathname, Search, Hash, ComponentCount };

// Any index from Hash upward returns hash.
std::optional<std::string>& field(UrlPatternInit& init, size_t index)
{
    switch (index) {
    case Protocol:
        return init.protocol;
    case Username:
        return init.username;
    case Password:
        return init.password;
    case Hostname:
        return init.hostname;
    case Port:
        return init.port;
    case Pathname:
        return init.pathname;
    case Search:
        return init.search;
    default:
        return init.hash;
    }
}

// Reuses the mutable overload through const_cast and only reads the field it gets.
const std::optional<std::string>& field(const UrlPatternInit& init, size_t index)
{
    return field(const_cast<UrlPatternInit&>(init), index);
}

// The third field is ignore_case; compile copies the caller's setting into its own default and
// pathname copies, so protocol, username, password, hostname and port always match with case
// counting.
const PatternOptions default_options { "", "", false };
const PatternOptions hostname_options { ".", "", false };
const PatternOptions pathname_options { "/", "/", false };

// Parses the pattern into parts with the component's encoding callback, then compiles them; an
// error from either step is passed back.
Result<ComponentMatcher> compile_component(std::string_view pattern, const EncodingCallback& encode, const PatternOptions& options)
{
    auto parts = parse_pattern_string(pattern, options, encode);
    if (!parts)
        return parts.error();
    return ComponentMatcher::compile(std::move(parts.value()), options);
}

// A protocol pattern counts as special if it accepts any of these schemes, so "*" and "http*" are
// special, while "app" is not.
bool matches_special_scheme(const ComponentMatcher& protocol)
{
    for (std::string_view scheme : { "ftp", "file", "http", "https", "ws", "wss" }) {
        if (protocol.matches(scheme))
            return true;
    }
    return false;
}

// The constructor string parser: splits a string such as
// "https://example.com/*" into component pattern strings, by a state machine
// over the lenient token list.
class ConstructorStringParser {
public:
    // The input is kept as code points because token indices are offsets into it.
    ConstructorStringParser(std::u32string input, std::vector<Token> tokens)
        : m_input(std::move(input))
        , m_tokens(std::move(tokens))
    {
    }

    Result<UrlPatternInit> run();

private:
    enum class State { Init, Protocol, Authority, Username, Password, Hostname, Port, Pathname, Search, Hash, Done };

    // An index past the end reads the last token instead of going out of range, which keeps the
    // lookahead in next_is_authority_slashes bounded.
    const Token& safe_token(size_t index) const { return index < m_tokens.size() ? m_tokens[index] : m_tokens.back(); }
    // Only a literal token of exactly that one code point counts, so pattern syntax such as a
    // name, a regexp or a wildcard never acts as a separator.
    bool is_non_special_pattern_char(size_t index, char32_t value) const
    {
        const Token& token = safe_token(index);
        if (token.value.size() != 1 || token.value[0] != value)
            return false;
        return token.type == TokenType::Char || token.type == TokenType::EscapedChar || token.type == TokenType::InvalidChar;
    }
    // A '?' after a name, regexp, closing group or asterisk is that part's optional modifier, as
    // in "/:id?"; anywhere else a '?' starts the search, as in "/a?b".
    bool is_search_prefix() const
    {
        if (is_non_special_pattern_char(m_token_index, '?'))
            return true;
        if (m_tokens[m_token_index].value != U"?")
            return false;
        if (!m_token_index)
            return true;
        const Token& previous = safe_token(m_token_index - 1);
        return !(previous.type == TokenType::Name || previous.type == TokenType::Regexp || previous.type == TokenType::Close || previous.type == TokenType::Asterisk);
    }
    bool is_hash_prefix() const { return is_non_special_pattern_char(m_token_index, '#'); }
    bool next_is_authority_slashes() const
    {
        return is_non_special_pattern_char(m_token_index + 1, '/') && is_non_special_pattern_char(m_token_index + 2, '/');
    }
    // Takes the input from the component's first token up to, but not including, the current
    // token, by code-point offset, and re-encodes it as UTF-8.
    std::string make_component_string() const
    {
        const Token& token = m_tokens[m_token_index];
        size_t start = safe_token(m_component_start).index;
        return encode_utf8(std::u32string_view(m_input).substr(start, token.index - start));
    }
    // With the increment at 0 the loop does not advance, so the next pass re-reads the component
    // from its first token in the new state.
    void rewind()
    {
        m_token_index = m_component_start;
        m_token_increment = 0;
    }
    void rewind_and_set_state(State state)
    {
        rewind();
        m_state = state;
    }
    void change_state(State new_state, size_t skip);
    Result<void> compute_protocol_matches_special_scheme();
    std::optional<std::string>* state_field();

    std::u32string m_input;
    std::vector<Token> m_tokens;
    UrlPatternInit m_result;
    size_t m_component_start { 0 };
    size_t m_token_index { 0 };
    size_t m_token_increment { 1 };
    size_t m_group_depth { 0 };
    size_t m_hostname_ipv6_bracket_depth { 0 };
    bool m_protocol_matches_special_scheme { false };
    State m_state { State::Init };
};

std::optional<std::string>* ConstructorStringParser::state_field()
{
    switch (m_state) {
    case State::Protocol:
        return &m_result.protocol;
    case State::Username:
        return &m_result.username;
    case State::Password:
        return &m_result.password;
    case State::Hostname:
        return &m_result.hostname;
    case State::Port:
        return &m_result.port;
    case State::Pathname:
        return &m_result.pathname;
    case State::Search:
        return &m_result.search;
    case State::Hash:
        return &m_result.hash;
    default:
        return nullptr;
    }
}

void ConstructorStringParser::change_state(State new_state, size_t skip)
{
    // Init, Authority and Done have no field, so leaving them stores nothing.
    if (auto* component = state_field())
        *component = make_component_string();
    auto before = [](State state, std::initializer_list<State> states) {
        for (State s : states) {
            if (s == state)
                return true;
        }
        return false;
    };
    if (m_state != State::Init && new_state != State::Done) {
        if (before(m_state, { State::Protocol, State::Authority, State::Username, State::Password })
            && before(new_state, { State::Port, State::Pathname, State::Search, State::Hash }) && !m_result.hostname)
            m_result.hostname = "";
        if (before(m_state, { State::Protocol, State::Authority, State::Username, State::Password, State::Hostname, State::Port })
            && before(new_state, { State::Search, State::Hash }) && !m_result.pathname)
            m_result.pathname = m_protocol_matches_special_scheme ? "/" : "";
        if (before(m_state, { State::Protocol, State::Authority, State::Username, State::Password, State::Hostname, State::Port, State::Pathname })
            && new_state == State::Hash && !m_result.search)
            m_result.search = "";
    }
    m_state = new_state;
    // skip consumes separators: 1 for ':', '@', '?' or '#', 3 for "://", and 0 for '/' because the
    // slash belongs to the pathname.
    m_token_index += skip;
    m_component_start = m_token_index;
    // skip already moved the index, so the loop must not add another step.
    m_token_increment = 0;
}

// Compiles the protocol text read so far to learn whether it is special, e.g. "https" yes and
// "data" no; a compile error aborts the whole parse.
Result<void> ConstructorStringParser::compute_protocol_matches_special_scheme()
{
    auto protocol = compile_component(make_component_string(), canonicalize_protocol, default_options);
    if (!protocol)
        return protocol.error();
    m_protocol_matches_special_scheme = matches_special_scheme(protocol.value());
    return { };
}

Result<UrlPatternInit> ConstructorStringParser::run()
{
    while (m_token_index < m_tokens.size()) {
        m_token_increment = 1;
        const Token& token = m_tokens[m_token_index];
        if (token.type == TokenType::End) {
            // Reaching the end from Init means no ':' was found, so the string is relative: it
            // becomes a hash after '#', a search after '?', and otherwise a pathname, e.g. "/a/b".
            if (m_state == State::Init) {
                rewind();
                if (is_hash_prefix())
                    change_state(State::Hash, 1);
                else if (is_search_prefix())
                    change_state(State::Search, 1);
                else
                    change_state(State::Pathname, 0);
                m_token_index += m_token_increment;
                continue;
            }
            if (m_state == State::Authority) {
                rewind_and_set_state(State::Hostname);
                m_token_index += m_token_increment;
                continue;
            }
            change_state(State::Done, 0);
            break;
        }
        // Inside "{...}" no separator counts; tokens are skipped until the depth returns to zero.
        if (token.type == TokenType::Open) {
            ++m_group_depth;
            m_token_index += m_token_increment;
            continue;
        }
        if (m_group_depth) {
            if (token.type == TokenType::Close)
                --m_group_depth;
            else {
                m_token_index += m_token_increment;
                continue;
            }
        }
        switch (m_state) {
        case State::Init:
            // The first literal ':' marks a protocol; rewinding re-reads from the start so
            // "data:x" gives protocol "data".
            if (is_non_special_pattern_char(m_token_index, ':'))
                rewind_and_set_state(State::Protocol);
            break;
        case State::Protocol:
            if (is_non_special_pattern_char(m_token_index, ':')) {
                if (auto computed = compute_protocol_matches_special_scheme(); !computed)
                    return computed.error();
                State next_state = State::Pathname;
                size_t skip = 1;
                // "://" leads to the authority, and so does a special scheme without slashes
                // ("https:example.com"); otherwise the rest is a pathname, as "text/plain" in
                // "data:text/plain".
                if (next_is_authority_slashes()) {
                    next_state = State::Authority;
                    skip = 3;
                } else if (m_protocol_matches_special_scheme)
                    next_state = State::Authority;
                change_state(next_state, skip);
            }
            break;
        case State::Authority:
            // An '@' anywhere in the authority means userinfo comes first, so parsing restarts
            // there as username.
            if (is_non_special_pattern_char(m_token_index, '@'))
                rewind_and_set_state(State::Username);
            else if (is_non_special_pattern_char(m_token_index, '/') || is_search_prefix() || is_hash_prefix())
                rewind_and_set_state(State::Hostname);
            break;
        case State::Username:
            if (is_non_special_pattern_char(m_token_index, ':'))
                change_state(State::Password, 1);
            else if (is_non_special_pattern_char(m_token_index, '@'))
                change_state(State::Hostname, 1);
            break;
        case State::Password:
            if (is_non_special_pattern_char(m_token_index, '@'))
                change_state(State::Hostname, 1);
            break;
        case State::Hostname:
            // Bracket depth keeps the colons of "[::1]:8080" out of the port; only a ':' outside
            // brackets starts it.
            if (is_non_special_pattern_char(m_token_index, '['))
                ++m_hostname_ipv6_bracket_depth;
            else if (is_non_special_pattern_char(m_token_index, ']')) {
                if (m_hostname_ipv6_bracket_depth)
                    --m_hostname_ipv6_bracket_depth;
            } else if (is_non_special_pattern_char(m_token_index, ':') && !m_hostname_ipv6_bracket_depth)
                change_state(State::Port, 1);
            else if (is_non_special_pattern_char(m_token_index, '/'))
                change_state(State::Pathname, 0);
            else if (is_search_prefix())
                change_state(State::Search, 1);
            else if (is_hash_prefix())
                change_state(State::Hash, 1);
            break;
        case State::Port:
            if (is_non_special_pattern_char(m_token_index, '/'))
                change_state(State::Pathname, 0);
            else if (is_search_prefix())
                change_state(State::Search, 1);
            else if (is_hash_prefix())
                change_state(State::Hash, 1);
            break;
        case State::Pathname:
            if (is_search_prefix())
                change_state(State::Search, 1);
            else if (is_hash_prefix())
                change_state(State::Hash, 1);
            break;
        case State::Search:
            if (is_hash_prefix())
                change_state(State::Hash, 1);
            break;
        case State::Hash:
        case State::Done:
            break;
        }
        m_token_index += m_token_increment;
    }
    // A hostname with no port gets port "", which matches only URLs without an explicit port,
    // whereas an absent port would become "*" in compile.
    if (m_result.hostname && !m_result.port)
        m_result.port = "";
    return std::move(m_result);
}

enum class InitType { Pattern, Url };

std::string process_base_url_string(std::string_view input, InitType type)
{
    if (type != InitType::Pattern)
        return std::string(input);
    // Base URL values are escaped for patterns so that their characters match literally.
    return escape_pattern_string(input);
}

bool is_absolute_pathname(std::string_view input, InitType type)
{
    if (input.empty())
        return false;
    if (input[0] == '/')
        return true;
    if (type == InitType::Url || input.size() < 2)
        return false;
    // Patterns may also start an absolute path with an escaped slash "\/" or a group "{/".
    return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

// The standard's "process a URLPatternInit". For patterns the values stay
// pattern strings; for matching they are canonicalized like URL components.
Result<UrlPatternInit> process_init(const UrlPatternInit& init, InitType type)
{
    UrlPatternInit result;
    // For matching, every component starts as "", so an omitted one is matched as empty.
    if (type == InitType::Url) {
        for (size_t i = 0; i < ComponentCount; ++i)
            field(result, i) = "";
    }
    std::optional<Url> base_url;
    if (init.base_url) {
        base_url = Url::parse(*init.base_url);
        if (!base_url)
            return make_error("invalid base URL: " + *init.base_url);
        auto has = [&](std::initializer_list<size_t> indices) {
            for (size_t i : indices) {
                if (field(init, i))
                    return true;
            }
            return false;
        };
        if (!init.protocol)
            result.protocol = process_base_url_string(base_url->scheme(), type);
        if (type != InitType::Pattern && !has({ Protocol, Hostname, Port, Username }))
            result.username = process_base_url_string(base_url->username(), type);
        if (type != InitType::Pattern && !has({ Protocol, Hostname, Port, Username, Password }))
            result.password = process_base_url_string(base_url->password(), type);
        if (!has({ Protocol, Hostname }))
            result.hostname = process_base_url_string(base_url->host(), type);
        if (!has({ Protocol, Hostname, Port }))
            result.port = base_url->port() ? std::to_string(*base_url->port()) : std::string();
        if (!has({ Protocol, Hostname, Port, Pathname }))
            result.pathname = process_base_url_string(base_url->pathname(), type);
        if (!has({ Protocol, Hostname, Port, Pathname, Search }))
            result.search = process_base_url_string(base_url->query().value_or(""), type);
        if (!has({ Protocol, Hostname, Port, Pathname, Search, Hash }))
            result.hash = process_base_url_string(base_url->fragment().value_or(""), type);
    }
    auto apply = [&](std::optional<std::string>& target, const std::string& value, auto canonicalize) -> Result<void> {
        if (type == InitType::Pattern) {
            target = value;
            return { };
        }
        auto canonical = canonicalize(value);
        if (!canonical)
            return canonical.error();
        target = std::move(canonical.value());
        return { };
    };
    if (init.protocol) {
        std::string stripped = *init.protocol;
        // "https:" becomes "https".
        if (!stripped.empty() && stripped.back() == ':')
            stripped.pop_back();
        if (auto applied = apply(result.protocol, stripped, canonicalize_protocol); !applied)
            return applied.error();
    }
    if (init.username) {
        if (auto applied = apply(result.username, *init.username, canonicalize_username); !applied)
            return applied.error();
    }
    if (init.password) {
        if (auto applied = apply(result.password, *init.password, canonicalize_password); !applied)
            return applied.error();
    }
    if (init.hostname) {
        if (auto applied = apply(result.hostname, *init.hostname, canonicalize_hostname); !applied)
            return applied.error();
    }
    if (init.port) {
        std::string protocol = result.protocol.value_or("");
        auto canonicalize = [&](std::string_view value) { return canonicalize_port(value, protocol); };
        if (auto applied = apply(result.port, *init.port, canonicalize); !applied)
            return applied.error();
    }
    if (init.pathname) {
        std::string pathname = *init.pathname;
        // A relative pathname is joined to the base's directory: base "/x/y" and "z" give "/x/z";
        // without a '/' in the base path it stays as given.
        if (base_url && !base_url->has_opaque_path() && !is_absolute_pathname(pathname, type)) {
            std::string base_path = process_base_url_string(base_url->pathname(), type);
            size_t slash = base_path.rfind('/');
            if (slash != std::string::npos)
                pathname = base_path.substr(0, slash + 1) + pathname;
        }
        std::string protocol = result.protocol.value_or("");
        // An empty protocol is canonicalized like a special one, with hierarchical paths.
        auto canonicalize = [&](std::string_view value) {
            if (protocol.empty() || is_special_scheme(protocol))
                return canonicalize_pathname(value);
            return canonicalize_opaque_pathname(value);
        };
        if (auto applied = apply(result.pathname, pathname, canonicalize); !applied)
            return applied.error();
    }
    if (init.search) {
        std::string stripped = *init.search;
        if (!stripped.empty() && stripped.front() == '?')
            stripped.erase(0, 1);
        if (auto applied = apply(result.search, stripped, canonicalize_search); !applied)
            return applied.error();
    }
    if (init.hash) {
        std::string stripped = *init.hash;
        if (!stripped.empty() && stripped.front() == '#')
            stripped.erase(0, 1);
        if (auto applied = apply(result.hash, stripped, canonicalize_hash); !applied)
            return applied.error();
    }
    return result;
}

// "[", "{[" and "\[" each start an IPv6 hostname, which switches the hostname encoding in compile.
bool hostname_pattern_is_ipv6(std::string_view pattern)
{
    if (pattern.size() < 2)
        return false;
    return pattern[0] == '[' || ((pattern[0] == '{' || pattern[0] == '\\') && pattern[1] == '[');
}

} // namespace

struct StandardUrlPattern::Components {
    std::vector<ComponentMatcher> matchers;
};

StandardUrlPattern::StandardUrlPattern(std::unique_ptr<Components> components)
    : m_components(std::move(components))
{
}

StandardUrlPattern::~StandardUrlPattern() = default;

Result<UrlPatternInit> parse_url_pattern_constructor_string(std::string_view input)
{
    auto code_points = decode_utf8(input);
    if (!code_points)
        return make_error("URL pattern is not valid UTF-8");
    auto tokens = tokenize(*code_points, TokenizePolicy::Lenient);
    if (!tokens)
        return tokens.error();
    return ConstructorStringParser(std::move(*code_points), std::move(tokens.value())).run();
}

Result<std::shared_ptr<const StandardUrlPattern>> StandardUrlPattern::compile(const UrlPatternInit& init, UrlPatternOptions options)
{
    auto processed_result = process_init(init, InitType::Pattern);
    if (!processed_result)
        return processed_result.error();
    UrlPatternInit& processed = processed_result.value();
    for (size_t i = 0; i < ComponentCount; ++i) {
        // Each component left absent becomes "*" and matches anything.
        if (!field(processed, i))
            field(processed, i) = "*";
    }
    if (is_special_scheme(*processed.protocol) && default_port(*processed.protocol)
        && *processed.port == std::to_string(*default_port(*processed.protocol)))
        processed.port = "";

    PatternOptions compile_options = default_options;
    compile_options.ignore_case = options.ignore_case;

    auto components = std::make_unique<Components>();
    auto add = [&](const std::string& pattern, const EncodingCallback& encode, const PatternOptions& component_options) -> Result<void> {
        auto matcher = compile_component(pattern, encode, component_options);
        if (!matcher)
            return matcher.error();
        components->matchers.push_back(std::move(matcher.value()));
        return { };
    };
    if (auto added = add(*processed.protocol, canonicalize_protocol, default_options); !added)
        return added.error();
    if (auto added = add(*processed.username, canonicalize_username, default_options); !added)
        return added.error();
    if (auto added = add(*processed.password, canonicalize_password, default_options); !added)
        return added.error();
    EncodingCallback hostname_encoding = canonicalize_hostname;
    if (hostname_pattern_is_ipv6(*processed.hostname))
        hostname_encoding = canonicalize_ipv6_hostname;
    if (auto added = add(*processed.hostname, hostname_encoding, hostname_options); !added)
        return added.error();
    EncodingCallback port_encoding = [](std::string_view value) { return canonicalize_port(value); };
    if (auto added = add(*processed.port, port_encoding, default_options); !added)
        return added.error();
    // The protocol matcher, already compiled at index 0, decides whether the pathname is segmented
    // by '/' or compiled as an opaque path.
    if (matches_special_scheme(components->matchers[Protocol])) {
        PatternOptions path_options = pathname_options;
        path_options.ignore_case = options.ignore_case;
        if (auto added = add(*processed.pathname, canonicalize_pathname, path_options); !added)
            return added.error();
    } else if (auto added = add(*processed.pathname, canonicalize_opaque_pathname, compile_options); !added)
        return added.error();
    if (auto added = add(*processed.search, canonicalize_search, compile_options); !added)
        return added.error();
    if (auto added = add(*processed.hash, canonicalize_hash, compile_options); !added)
        return added.error();
    return std::make_shared<const StandardUrlPattern>(std::move(components));
}

Result<std::shared_ptr<const StandardUrlPattern>> StandardUrlPattern::compile(std::string_view constructor_string, std::optional<std::string_view> base_url, UrlPatternOptions options)
{
    auto init = parse_url_pattern_constructor_string(constructor_string);
    if (!init)
        return init.error();
    // A relative constructor string without a base URL is refused here, before compile.
    if (!base_url && !init.value().protocol)
        return make_error("a relative URL pattern needs a base URL");
    if (base_url)
        init.value().base_url = std::string(*base_url);
    return compile(init.value(), options);
}

Result<std::shared_ptr<const UrlPattern>> compile_url_pattern(std::string_view constructor_string, std::string_view base_url)
{
    std::optional<std::string_view> base;
    // An empty base_url means no base.
    if (!base_url.empty())
        base = base_url;
    auto pattern = StandardUrlPattern::compile(constructor_string, base);
    if (!pattern)
        return pattern.error();
    return std::shared_ptr<const UrlPattern>(pattern.value());
}

const std::string& StandardUrlPattern::component_pattern(size_t index) const
{
    // at() throws std::out_of_range for an index of 8 or more.
    return m_components->matchers.at(index).pattern_string();
}

bool StandardUrlPattern::has_regexp_groups() const
{
    for (const auto& matcher : m_components->matchers) {
        if (matcher.has_regexp_groups())
            return true;
    }
    return false;
}

static std::array<std::string_view, ComponentCount> url_components(const Url& url, std::string& port)
{
    // The port is formatted into the caller's string because the returned views must point at
    // storage that outlives the array.
    port = url.port() ? std::to_string(*url.port()) : std::string();
    return { url.scheme(), url.username(), url.password(), url.host(), port, url.pathname(), url.query().value_or(""), url.fragment().value_or("") };
}

static std::optional<UrlPatternResult> exec_components(const std::vector<ComponentMatcher>& matchers, const std::array<std::string_view, ComponentCount>& values)
{
    UrlPatternResult result;
    for (size_t i = 0; i < ComponentCount; ++i) {
        auto groups = matchers[i].exec(values[i]);
        if (!groups)
            return std::nullopt;
        // Each component's input is copied, and groups are paired with names by position; extras
        // on either side are dropped.
        result[i].input = std::string(values[i]);
        const auto& names = matchers[i].group_names();
        for (size_t g = 0; g < groups->size() && g < names.size(); ++g)
            result[i].groups.emplace_back(names[g], std::move((*groups)[g]));
    }
    return result;
}

// Only checks for a match, without collecting groups, and stops at the first component that fails.
bool StandardUrlPattern::test(const Url& url) const
{
    std::string port;
    auto values = url_components(url, port);
    for (size_t i = 0; i < ComponentCount; ++i) {
        if (!m_components->matchers[i].matches(values[i]))
            return false;
    }
    return true;
}

std::optional<UrlPatternResult> StandardUrlPattern::exec(const Url& url) const
{
    std::string port;
    return exec_components(m_components->matchers, url_components(url, port));
}

std::optional<UrlPatternResult> StandardUrlPattern::exec(const UrlPatternInit& input) const
{
    // A component that fails canonicalization makes the whole call return nullopt.
    auto processed = process_init(input, InitType::Url);
    if (!processed)
        return std::nullopt;
    std::array<std::string_view, ComponentCount> values;
    for (size_t i = 0; i < ComponentCount; ++i)
        values[i] = *field(processed.value(), i);
    return exec_components(m_components->matchers, values);
}

std::optional<UrlPatternResult> StandardUrlPattern::exec(std::string_view input, std::optional<std::string_view> base_url) const
{
    std::optional<Url> base;
    if (base_url) {
        base = Url::parse(*base_url);
        if (!base)
            return std::nullopt;
    }
    // The input is resolved against the base when one is given; a bad base or input yields nullopt
    // rather than an error.
    auto url = Url::parse(input, base ? &*base : nullptr);
    if (!url)
        return std::nullopt;
    return exec(*url);
}

} // namespace platform
