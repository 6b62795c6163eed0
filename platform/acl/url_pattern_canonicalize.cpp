/*
 * Brings each part of a URL pattern into the form the URL parser gives it: protocol, credentials,
 * host, port, path, search and hash. Each part has its own function, which returns the canonical
 * text or an error naming the part and the raw value. Most of these functions first drop tabs and
 * newlines, then percent-encode the bytes in the set that suits the part. The hostname instead
 * goes through a full parse of a URL built around it, and the pathname resolves dot segments
 * itself.
 */
#include "url_pattern_canonicalize.h"
#include "url_pattern_text.h"

#include "platform/url.h"

#include <array>
#include <vector>

namespace platform::url_pattern {

namespace {

// Userinfo holds all of Path, and Path holds all of Query; Fragment stands apart, holding "`" but
// not "#".
enum class EncodeSet { C0Control, Fragment, Query, Path, Userinfo };

bool in_encode_set(unsigned char c, EncodeSet set)
{
    // Every set encodes control bytes, DEL and every byte of 0x80 or above, so a UTF-8 character
    // is encoded byte by byte: "é" (C3 A9) becomes "%C3%A9".
    if (c < 0x20 || c > 0x7E)
        return true;
    if (set == EncodeSet::C0Control)
        return false;
    if (set == EncodeSet::Fragment)
        return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    bool query = c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    if (set == EncodeSet::Query)
        return query;
    bool path = query || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
    if (set == EncodeSet::Path)
        return path;
    // The range "[" to "]" covers "[", "\" and "]".
    return path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= ']') || c == '|';
}

void percent_encode_into(std::string& output, std::string_view input, EncodeSet set)
{
    // Upper-case digits: a space, 0x20, has high nibble 2 and low nibble 0, giving "%20".
    static constexpr char hex[] = "0123456789ABCDEF";
    for (char ch : input) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (in_encode_set(c, set)) {
            output.push_back('%');
            output.push_back(hex[c >> 4]);
            output.push_back(hex[c & 0xF]);
        } else
            output.push_back(ch);
    }
}

// The URL parser drops every tab and newline from its input first.
std::string strip_tab_and_newline(std::string_view input)
{
    std::string output;
    output.reserve(input.size());
    for (char c : input) {
        if (c != '\t' && c != '\n' && c != '\r')
            output.push_back(c);
    }
    return output;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    }
    return true;
}

bool is_single_dot(std::string_view segment)
{
    // Dot tests run on already encoded segments, so "%2E" and "%2e" both count as a dot.
    return segment == "." || equal_ignoring_ascii_case(segment, "%2e");
}

bool is_double_dot(std::string_view segment)
{
    return segment == ".." || equal_ignoring_ascii_case(segment, ".%2e") || equal_ignoring_ascii_case(segment, "%2e.")
        || equal_ignoring_ascii_case(segment, "%2e%2e");
}

Error invalid(std::string_view what, std::string_view value)
{
    return make_error("invalid " + std::string(what) + " in URL pattern: " + std::string(value));
}

} // namespace

bool is_special_scheme(std::string_view scheme)
{
    return scheme == "ftp" || scheme == "file" || scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss";
}

std::optional<uint16_t> default_port(std::string_view scheme)
{
    // "file" is special but has no default port, so it falls through to nullopt.
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    if (scheme == "ftp")
        return 21;
    return std::nullopt;
}

// The value followed by "://dummy.test", through the scheme states of the
// URL parser. A value holding ":" would make the rest of that string part of
// the parse; it is refused instead.
Result<std::string> canonicalize_protocol(std::string_view value)
{
    if (value.empty())
        return std::string();
    std::string input = strip_tab_and_newline(value);
    // A value made only of tabs and newlines is empty after stripping and is refused. "HTTPS"
    // gives "https", while "http:" is refused at the ":".
    if (input.empty() || !is_ascii_alpha(static_cast<unsigned char>(input[0])))
        return invalid("protocol", value);
    std::string scheme;
    for (char c : input) {
        if (is_ascii_alphanumeric(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')
            scheme.push_back(ascii_lower(c));
        else
            return invalid("protocol", value);
    }
    return scheme;
}

Result<std::string> canonicalize_username(std::string_view value)
{
    std::string output;
    percent_encode_into(output, value, EncodeSet::Userinfo);
    return output;
}

Result<std::string> canonicalize_password(std::string_view value)
{
    return canonicalize_username(value);
}

// The host of a special URL, through the parser's hostname state with a
// state override: the host ends at "/", "?", "#" or "\", and ":" outside
// brackets is an error.
Result<std::string> canonicalize_hostname(std::string_view value)
{
    if (value.empty())
        return std::string();
    std::string input = strip_tab_and_newline(value);
    std::string buffer;
    bool inside_brackets = false;
    // Bracket tracking lets an IPv6 literal such as "[::1]" keep its colons.
    for (char c : input) {
        if (c == ':' && !inside_brackets)
            return invalid("hostname", value);
        // Text from the first of these characters on is dropped, so "example.com/x" gives
        // "example.com".
        if (c == '/' || c == '?' || c == '#' || c == '\\')
            break;
        if (c == '[')
            inside_brackets = true;
        else if (c == ']')
            inside_brackets = false;
        buffer.push_back(c);
    }
    // "@" would be read as the end of credentials by a whole-URL parse; it is
    // a forbidden host code point anyway.
    if (buffer.empty() || buffer.find('@') != std::string::npos)
        return invalid("hostname", value);
    // The text is parsed as the host of an https URL, so the rules for special hosts apply; the
    // canonical value is whatever host the parsed URL reports.
    auto url = Url::parse("https://" + buffer + "/");
    if (!url)
        return invalid("hostname", value);
    return std::string(url->host());
}

Result<std::string> canonicalize_ipv6_hostname(std::string_view value)
{
    std::string output;
    for (char c : value) {
        unsigned char u = static_cast<unsigned char>(c);
        // Accepts only hex digits, brackets and colons, and lowercases them, so "[::ABCD]" gives
        // "[::abcd]".
        if (!(is_ascii_digit(u) || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F') || c == '[' || c == ']' || c == ':'))
            return invalid("IPv6 hostname", value);
        output.push_back(ascii_lower(c));
    }
    return output;
}

// The parser's port state with a state override: the leading digits count,
// and whatever follows them ends the port.
Result<std::string> canonicalize_port(std::string_view value, std::optional<std::string_view> protocol)
{
    if (value.empty())
        return std::string();
    std::string input = strip_tab_and_newline(value);
    uint32_t port = 0;
    size_t digits = 0;
    for (char c : input) {
        if (!is_ascii_digit(static_cast<unsigned char>(c)))
            break;
        port = port * 10 + static_cast<uint32_t>(c - '0');
        // Checked after each digit, so the uint32_t never overflows: the most it holds is 65535 *
        // 10 + 9.
        if (port > 65535)
            return invalid("port", value);
        ++digits;
    }
    if (!digits)
        return invalid("port", value);
    // A port equal to the protocol's default becomes empty: "443" with "https" gives "". "8080x"
    // gives "8080", since only the leading digits count.
    if (protocol && default_port(*protocol) == port)
        return std::string();
    return std::to_string(port);
}

// The path of a URL without a scheme, through the parser's path start state
// with a state override: "?" and "#" belong to the path, "\" is an ordinary
// character, and dot segments are resolved.
Result<std::string> canonicalize_pathname(std::string_view value)
{
    if (value.empty())
        return std::string();
    bool leading_slash = value[0] == '/';
    std::string input = strip_tab_and_newline(std::string(leading_slash ? "" : "/-") + std::string(value));
    std::vector<std::string> path;
    std::string buffer;
    // The first "/" only starts the path.
    size_t i = input.empty() ? 0 : (input[0] == '/' ? 1 : 0);
    for (;; ++i) {
        bool at_end = i >= input.size();
        if (at_end || input[i] == '/') {
            bool slash = !at_end;
            // ".." removes the last segment, if there is one. At the end of input it also leaves
            // an empty segment, so "/a/b/.." gives "/a/".
            if (is_double_dot(buffer)) {
                if (!path.empty())
                    path.pop_back();
                if (!slash)
                    path.emplace_back();
            } else if (is_single_dot(buffer) && !slash)
                path.emplace_back();
            else if (!is_single_dot(buffer))
                path.push_back(buffer);
            buffer.clear();
            if (at_end)
                break;
            continue;
        }
        // Each byte is encoded on its own, which suffices because the sets test single bytes.
        percent_encode_into(buffer, std::string_view(&input[i], 1), EncodeSet::Path);
    }
    std::string result;
    for (const auto& segment : path)
        result += "/" + segment;
    if (!leading_slash)
        result = result.size() >= 2 ? result.substr(2) : std::string();
    return result;
}

Result<std::string> canonicalize_opaque_pathname(std::string_view value)
{
    if (value.empty())
        return std::string();
    std::string input = strip_tab_and_newline(value);
    std::string output;
    for (size_t i = 0; i < input.size(); ++i) {
        char c = input[i];
        // The opaque path ends at the first "?" or "#"; the rest is not part of it.
        if (c == '?' || c == '#')
            break;
        if (c == ' ') {
            // A space stays as it is, unless the next character is "?" or "#": "a ?x" gives
            // "a%20".
            bool before_query_or_fragment = i + 1 < input.size() && (input[i + 1] == '?' || input[i + 1] == '#');
            output += before_query_or_fragment ? "%20" : " ";
            continue;
        }
        // Only control bytes and non-ASCII bytes are encoded here; every other printable character
        // is kept.
        percent_encode_into(output, std::string_view(&input[i], 1), EncodeSet::C0Control);
    }
    return output;
}

Result<std::string> canonicalize_search(std::string_view value)
{
    std::string output;
    // The query set encodes "#" but keeps "?" and "/", so "a#b?c" gives "a%23b?c".
    percent_encode_into(output, strip_tab_and_newline(value), EncodeSet::Query);
    return output;
}

Result<std::string> canonicalize_hash(std::string_view value)
{
    std::string output;
    // The fragment set keeps "#" and encodes "`".
    percent_encode_into(output, strip_tab_and_newline(value), EncodeSet::Fragment);
    return output;
}

} // namespace platform::url_pattern
