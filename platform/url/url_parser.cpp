/*
 * Parses a URL string into a UrlRecord with a byte-driven state machine, reading one byte of the
 * cleaned input per loop turn. A state hands off by setting `state` and often stepping `pointer`
 * back, so that the next turn re-reads the same byte in the new state. A shared `buffer` gathers
 * the scheme, the credentials, the host, the port digits or a path segment until a delimiter
 * commits it to the record. Host text goes to parse_host, and path, query and fragment bytes are
 * percent-encoded as they are copied. The base URL's record is built only when a relative state
 * needs it, and any failure returns nullopt.
 */
#include "url_parser.h"

#include "host_parser.h"
#include "percent_encoding.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace platform::url_detail {

namespace {

// char_at gives this for positions outside the input. It differs from every byte value 0 to 255,
// so states can test it alongside ordinary characters.
constexpr int end_of_input = -1;

enum class State {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

using ByteSet = std::array<bool, 256>;

constexpr ByteSet byte_set(std::string_view members)
{
    ByteSet set {};
    for (char c : members)
        set[static_cast<uint8_t>(c)] = true;
    return set;
}

// The special-scheme variants add '\\', because special schemes treat a backslash like '/'.
constexpr ByteSet authority_stops = byte_set("@/?#");
constexpr ByteSet special_authority_stops = byte_set("@/?#\\");
constexpr ByteSet host_stops = byte_set(":[]/?#");
constexpr ByteSet special_host_stops = byte_set(":[]/?#\\");
constexpr ByteSet path_stops = byte_set("/?#");
constexpr ByteSet special_path_stops = byte_set("/\\?#");
constexpr ByteSet tab_or_newline = byte_set("\t\n\r");

// Length of the run that starts at the current byte, which the caller has
// already judged ordinary, and ends before the next byte in `stops`.
size_t ordinary_run(std::string_view rest, const ByteSet& stops)
{
    // The result is never less than 1, so a caller's `pointer += run - 1` followed by the loop's
    // increment lands on the stop byte, or past the end.
    size_t i = 1;
    while (i < rest.size() && !stops[static_cast<uint8_t>(rest[i])])
        ++i;
    return i;
}

bool is_ascii_alpha(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_ascii_digit(int c)
{
    return c >= '0' && c <= '9';
}

char to_lower(int c)
{
    // Takes an int so that char_at results, end_of_input included, can be passed straight in.
    // Non-letters come back unchanged.
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

bool is_windows_drive_letter(std::string_view s)
{
    // Accepts "C|" as well as "C:"; only the normalised form below requires the colon.
    return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s)
{
    return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}

bool starts_with_windows_drive_letter(std::string_view s)
{
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2)))
        return false;
    if (s.size() == 2)
        return true;
    char third = s[2];
    return third == '/' || third == '\\' || third == '?' || third == '#';
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view lower)
{
    // The second argument must already be lower-case, since only `a` is folded: "%2E" matches
    // "%2e".
    if (a.size() != lower.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (to_lower(static_cast<uint8_t>(a[i])) != lower[i])
            return false;
    }
    return true;
}

bool is_single_dot_segment(std::string_view s)
{
    // The segment is tested after path encoding, which leaves '%' and '.' alone, so the escaped
    // spellings still reach these checks.
    return s == "." || equals_ignoring_ascii_case(s, "%2e");
}

bool is_double_dot_segment(std::string_view s)
{
    return s == ".." || equals_ignoring_ascii_case(s, ".%2e") || equals_ignoring_ascii_case(s, "%2e.")
        || equals_ignoring_ascii_case(s, "%2e%2e");
}

void shorten_path(UrlRecord& url)
{
    // A file URL's drive letter is the root: ".." does not climb above it.
    if (url.scheme == "file" && url.path.size() == 1 && is_normalized_windows_drive_letter(url.path[0]))
        return;
    // An empty path stays empty, so ".." at the root does nothing.
    if (!url.path.empty())
        url.path.pop_back();
}

// Leading and trailing C0 controls and spaces go; so do tabs and newlines
// anywhere, which lets URLs wrapped across lines still parse.
std::string clean_input(std::string_view input)
{
    size_t begin = 0;
    size_t end = input.size();
    // Every byte at or below 0x20, which covers the C0 controls and space, is trimmed from both
    // ends.
    while (begin < end && static_cast<uint8_t>(input[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<uint8_t>(input[end - 1]) <= 0x20)
        --end;
    std::string_view trimmed = input.substr(begin, end - begin);
    bool clean = true;
    for (char c : trimmed)
        clean = clean && !tab_or_newline[static_cast<uint8_t>(c)];
    // When there are no tabs or newlines, the trimmed text is copied as is, without a filtering
    // pass.
    if (clean)
        return std::string(trimmed);
    std::string out;
    out.reserve(trimmed.size());
    for (char c : trimmed) {
        if (c != '\t' && c != '\n' && c != '\r')
            out.push_back(c);
    }
    return out;
}

} // namespace

std::optional<UrlRecord> parse_url_record(std::string_view raw_input, const Url* base_url)
{
    // Most inputs are absolute and never look at the base, so its record is
    // only read back from the serialised base when a state needs it.
    std::optional<UrlRecord> base_storage;
    const UrlRecord* base = nullptr;
    auto need_base = [&] {
        if (!base && base_url) {
            base_storage = UrlBuilder::record_of(*base_url);
            // `base` points into base_storage, which holds the record for the rest of the parse.
            base = &*base_storage;
        }
    };

    const std::string input = clean_input(raw_input);
    const auto size = static_cast<std::ptrdiff_t>(input.size());

    UrlRecord url;
    bool special = false;
    State state = State::SchemeStart;
    std::string buffer;
    // at_sign_seen records that an '@' has closed a credentials run. password_token_seen records
    // that the first ':' of the credentials is past, so later bytes go to the password.
    // inside_brackets keeps an IPv6 colon from starting a port.
    bool at_sign_seen = false;
    bool inside_brackets = false;
    bool password_token_seen = false;
    // The pointer is signed because states step it back, even to -1, before the loop increments
    // it.
    std::ptrdiff_t pointer = 0;

    auto char_at = [&](std::ptrdiff_t i) -> int {
        return i >= 0 && i < size ? static_cast<uint8_t>(input[static_cast<size_t>(i)]) : end_of_input;
    };
    auto remaining = [&]() -> std::string_view {
        // This is the text after the current byte, used to look one byte ahead.
        return pointer + 1 < size ? std::string_view(input).substr(static_cast<size_t>(pointer + 1)) : std::string_view();
    };
    auto rest_from_pointer = [&]() -> std::string_view {
        return pointer < size ? std::string_view(input).substr(static_cast<size_t>(pointer)) : std::string_view();
    };
    auto copy_authority_from_base = [&] {
        url.username = base->username;
        url.password = base->password;
        url.host = base->host;
        url.port = base->port;
    };

    while (true) {
        // Each turn handles the byte at `pointer`, then increments it. `--pointer` in a state
        // makes the next turn re-read that byte.
        const int c = char_at(pointer);
        switch (state) {
        case State::SchemeStart:
            if (is_ascii_alpha(c)) {
                buffer.push_back(to_lower(c));
                state = State::Scheme;
            } else {
                state = State::NoScheme;
                // Starting with a non-letter means there is no scheme; the byte is re-read as
                // relative input.
                --pointer;
            }
            break;

        case State::Scheme:
            if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.')
                buffer.push_back(to_lower(c));
            else if (c == ':') {
                url.scheme = std::move(buffer);
                buffer.clear();
                special = is_special_scheme(url.scheme);
                if (url.scheme == "file")
                    state = State::File;
                else if (special && base_url && base_url->scheme() == url.scheme)
                    state = State::SpecialRelativeOrAuthority;
                else if (special)
                    state = State::SpecialAuthoritySlashes;
                else if (remaining().starts_with('/')) {
                    state = State::PathOrAuthority;
                    // Skips the '/' after the colon, so PathOrAuthority looks at the second byte.
                    ++pointer;
                } else {
                    // A non-special scheme without a slash, as in "mailto:x", takes everything
                    // after the colon as an opaque path.
                    url.opaque_path = true;
                    state = State::OpaquePath;
                }
            } else {
                buffer.clear();
                state = State::NoScheme;
                // No ':' ended the scheme, so the whole input is re-read from byte 0 as relative.
                // The loop's increment turns -1 into 0.
                pointer = -1;
            }
            break;

        case State::NoScheme:
            need_base();
            // Without a base, or against an opaque-path base, only a bare fragment can resolve.
            // "#x" against "mailto:y" keeps the path and query of "mailto:y" and takes the new
            // fragment.
            if (!base || (base->opaque_path && c != '#'))
                return std::nullopt;
            if (base->opaque_path && c == '#') {
                url.scheme = base->scheme;
                special = is_special_scheme(url.scheme);
                url.opaque_path = true;
                url.opaque_path_text = base->opaque_path_text;
                url.query = base->query;
                url.fragment = std::string();
                state = State::Fragment;
            } else if (base->scheme != "file") {
                state = State::Relative;
                --pointer;
            } else {
                state = State::File;
                --pointer;
            }
            break;

        case State::SpecialRelativeOrAuthority:
            // A leading "//" starts a new authority; anything else resolves against the base.
            if (c == '/' && remaining().starts_with('/')) {
                state = State::SpecialAuthorityIgnoreSlashes;
                ++pointer;
            } else {
                state = State::Relative;
                --pointer;
            }
            break;

        case State::PathOrAuthority:
            if (c == '/')
                state = State::Authority;
            else {
                state = State::Path;
                --pointer;
            }
            break;

        case State::Relative:
            need_base();
            url.scheme = base->scheme;
            special = is_special_scheme(url.scheme);
            // A leading slash keeps only the base scheme. Otherwise the base authority, path and
            // query are inherited. '?' replaces the query, '#' keeps it, and any other byte drops
            // the query and the last segment, so base path [a, b] with input "c" becomes [a, c].
            // Empty input copies the base without its fragment.
            if (c == '/' || (special && c == '\\'))
                state = State::RelativeSlash;
            else {
                copy_authority_from_base();
                url.path = base->path;
                url.query = base->query;
                if (c == '?') {
                    url.query = std::string();
                    state = State::Query;
                } else if (c == '#') {
                    url.fragment = std::string();
                    state = State::Fragment;
                } else if (c != end_of_input) {
                    url.query.reset();
                    shorten_path(url);
                    state = State::Path;
                    --pointer;
                }
            }
            break;

        case State::RelativeSlash:
            need_base();
            // "//" (or "\\\\" for special schemes) starts a new authority. A single slash gives an
            // absolute path on the base authority, beginning with an empty path.
            if (special && (c == '/' || c == '\\'))
                state = State::SpecialAuthorityIgnoreSlashes;
            else if (c == '/')
                state = State::Authority;
            else {
                copy_authority_from_base();
                state = State::Path;
                --pointer;
            }
            break;

        case State::SpecialAuthoritySlashes:
            state = State::SpecialAuthorityIgnoreSlashes;
            if (c == '/' && remaining().starts_with('/'))
                ++pointer;
            else
                --pointer;
            break;

        case State::SpecialAuthorityIgnoreSlashes:
            if (c != '/' && c != '\\') {
                state = State::Authority;
                --pointer;
            }
            break;

        case State::Authority:
            if (c == '@') {
                if (at_sign_seen)
                    buffer.insert(0, "%40");
                at_sign_seen = true;
                for (char code_point : buffer) {
                    // Only the first ':' separates username from password; later colons are in the
                    // userinfo set and become "%3A".
                    if (code_point == ':' && !password_token_seen) {
                        password_token_seen = true;
                        continue;
                    }
                    percent_encode_append(password_token_seen ? url.password : url.username,
                        static_cast<uint8_t>(code_point), EncodeSet::Userinfo);
                }
                buffer.clear();
            } else if (c == end_of_input || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
                if (at_sign_seen && buffer.empty())
                    return std::nullopt;
                pointer -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
                buffer.clear();
                state = State::Host;
            } else {
                std::string_view rest = rest_from_pointer();
                size_t run = ordinary_run(rest, special ? special_authority_stops : authority_stops);
                buffer.append(rest.substr(0, run));
                // The whole run up to the next authority delimiter is taken in one step.
                pointer += static_cast<std::ptrdiff_t>(run) - 1;
            }
            break;

        case State::Host:
            // A ':' inside brackets belongs to an IPv6 address, not to a port.
            if (c == ':' && !inside_brackets) {
                // An empty host before a port fails for every scheme.
                if (buffer.empty())
                    return std::nullopt;
                auto host = parse_host(buffer, !special);
                if (!host)
                    return std::nullopt;
                url.host = std::move(*host);
                buffer.clear();
                state = State::Port;
            } else if (c == end_of_input || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
                // The delimiter is re-read by PathStart. A special scheme needs a non-empty host,
                // and non-special hosts are parsed as opaque.
                --pointer;
                if (special && buffer.empty())
                    return std::nullopt;
                auto host = parse_host(buffer, !special);
                if (!host)
                    return std::nullopt;
                url.host = std::move(*host);
                buffer.clear();
                state = State::PathStart;
            } else if (c == '[' || c == ']') {
                // '[' opens a bracket and ']' closes it. Both are kept in the host text for
                // parse_host.
                inside_brackets = c == '[';
                buffer.push_back(static_cast<char>(c));
            } else {
                std::string_view rest = rest_from_pointer();
                size_t run = ordinary_run(rest, special ? special_host_stops : host_stops);
                buffer.append(rest.substr(0, run));
                pointer += static_cast<std::ptrdiff_t>(run) - 1;
            }
            break;

        case State::Port:
            if (is_ascii_digit(c))
                buffer.push_back(static_cast<char>(c));
            else if (c == end_of_input || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
                if (!buffer.empty()) {
                    uint32_t port = 0;
                    for (char digit : buffer) {
                        // The limit is checked after every digit, so the value never overflows.
                        // "65536" fails, while "00080" gives 80, which is dropped for http as its
                        // default port.
                        port = port * 10 + static_cast<uint32_t>(digit - '0');
                        if (port > 65535)
                            return std::nullopt;
                    }
                    if (default_port(url.scheme) == port)
                        url.port.reset();
                    else
                        url.port = static_cast<uint16_t>(port);
                    buffer.clear();
                }
                state = State::PathStart;
                --pointer;
            } else
                return std::nullopt;
            break;

        case State::File:
            need_base();
            url.scheme = "file";
            special = true;
            // A file URL starts with an empty host. A base host replaces it below, and FileHost
            // sets its own.
            url.host = std::string();
            if (c == '/' || c == '\\')
                state = State::FileSlash;
            else if (base && base->scheme == "file") {
                url.host = base->host;
                url.path = base->path;
                url.query = base->query;
                if (c == '?') {
                    url.query = std::string();
                    state = State::Query;
                } else if (c == '#') {
                    url.fragment = std::string();
                    state = State::Fragment;
                } else if (c != end_of_input) {
                    url.query.reset();
                    // A drive letter at this point replaces the base path instead of being
                    // appended: "C:/x" against a file base gives path [C:, x].
                    if (!starts_with_windows_drive_letter(rest_from_pointer()))
                        shorten_path(url);
                    else
                        url.path.clear();
                    state = State::Path;
                    --pointer;
                }
            } else {
                state = State::Path;
                --pointer;
            }
            break;

        case State::FileSlash:
            need_base();
            if (c == '/' || c == '\\')
                state = State::FileHost;
            else {
                if (base && base->scheme == "file") {
                    url.host = base->host;
                    if (!starts_with_windows_drive_letter(rest_from_pointer()) && !base->path.empty()
                        && is_normalized_windows_drive_letter(base->path[0]))
                        url.path.push_back(base->path[0]);
                }
                state = State::Path;
                --pointer;
            }
            break;

        case State::FileHost:
            if (c == end_of_input || c == '/' || c == '\\' || c == '?' || c == '#') {
                --pointer;
                if (is_windows_drive_letter(buffer)) {
                    // The drive letter stays in the buffer and becomes the
                    // first path segment.
                    state = State::Path;
                } else if (buffer.empty()) {
                    url.host = std::string();
                    state = State::PathStart;
                } else {
                    auto host = parse_host(buffer, false);
                    if (!host)
                        return std::nullopt;
                    if (*host == "localhost")
                        host->clear();
                    url.host = std::move(*host);
                    buffer.clear();
                    state = State::PathStart;
                }
            } else
                buffer.push_back(static_cast<char>(c));
            break;

        case State::PathStart:
            if (special) {
                state = State::Path;
                if (c != '/' && c != '\\')
                    --pointer;
            } else if (c == '?') {
                url.query = std::string();
                state = State::Query;
            } else if (c == '#') {
                url.fragment = std::string();
                state = State::Fragment;
            } else if (c != end_of_input) {
                state = State::Path;
                if (c != '/')
                    --pointer;
            }
            break;

        case State::Path:
            if (c == end_of_input || c == '/' || (special && c == '\\') || c == '?' || c == '#') {
                bool slash = c == '/' || (special && c == '\\');
                // ".." before '?', '#' or the end still leaves a trailing slash: "/a/b/.." gives
                // [a, ""], serialised as "/a/".
                if (is_double_dot_segment(buffer)) {
                    shorten_path(url);
                    if (!slash)
                        url.path.emplace_back();
                } else if (is_single_dot_segment(buffer) && !slash)
                    url.path.emplace_back();
                else if (!is_single_dot_segment(buffer)) {
                    if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(buffer))
                        buffer[1] = ':';
                    url.path.push_back(std::move(buffer));
                }
                buffer.clear();
                if (c == '?') {
                    url.query = std::string();
                    state = State::Query;
                } else if (c == '#') {
                    url.fragment = std::string();
                    state = State::Fragment;
                }
            } else {
                // Encode the whole run up to the next delimiter at once.
                std::string_view rest = rest_from_pointer();
                // The run stops before the next delimiter and is encoded with the Path set as it
                // is copied.
                size_t run = ordinary_run(rest, special ? special_path_stops : path_stops);
                percent_encode_append(buffer, rest.substr(0, run), EncodeSet::Path);
                pointer += static_cast<std::ptrdiff_t>(run) - 1;
            }
            break;

        case State::OpaquePath:
            if (c == '#') {
                url.fragment = std::string();
                state = State::Fragment;
            } else if (c == ' ') {
                // A space right before the query or fragment is encoded, so
                // that the path does not lose it when they are removed.
                int next = char_at(pointer + 1);
                if (next == '?' || next == '#')
                    url.opaque_path_text += "%20";
                else
                    url.opaque_path_text.push_back(' ');
            } else if (c == '?') {
                url.query = std::string();
                state = State::Query;
            } else if (c != end_of_input)
                percent_encode_append(url.opaque_path_text, static_cast<uint8_t>(c), EncodeSet::C0Control);
            break;

        case State::Query:
            if (c == '#') {
                url.fragment = std::string();
                state = State::Fragment;
            } else if (c != end_of_input) {
                std::string_view rest = rest_from_pointer();
                // The search begins at 1 because the current byte is known not to be '#'. When
                // there is no '#', npos is clamped to the rest's length. The special set also
                // escapes '\''.
                size_t run = std::min(rest.find('#', 1), rest.size());
                percent_encode_append(*url.query, rest.substr(0, run), special ? EncodeSet::SpecialQuery : EncodeSet::Query);
                pointer += static_cast<std::ptrdiff_t>(run) - 1;
            }
            break;

        case State::Fragment:
            if (c != end_of_input) {
                std::string_view rest = rest_from_pointer();
                percent_encode_append(*url.fragment, rest, EncodeSet::Fragment);
                // The fragment takes all remaining input at once. The pointer lands on the last
                // byte, so the next turn reaches end_of_input.
                pointer += static_cast<std::ptrdiff_t>(rest.size()) - 1;
            }
            break;
        }

        // The end-of-input position has now been handled by its state, so the loop stops.
        if (pointer >= size)
            break;
        ++pointer;
    }
    return url;
}

} // namespace platform::url_detail
