// Semantic Versioning 2.0.0: parsing, writing and precedence.
#include "platform/context.h"

#include <algorithm>
#include <charconv>

namespace platform {

namespace {

// Only ASCII letters, digits and '-' are accepted; no locale is consulted, so letters outside A-Z
// and a-z fail.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }
// Empty text is not numeric, so an empty identifier never takes the numeric paths in parsing or
// comparison.
bool is_numeric(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), is_digit); }

// A numeric part: digits without a leading zero, within 64 bits.
std::optional<uint64_t> parse_number(std::string_view text)
{
    // A lone "0" passes but "01" is rejected here, and an empty part is rejected by is_numeric.
    if (!is_numeric(text) || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    uint64_t value = 0;
    // from_chars reports result_out_of_range for anything past the uint64 maximum, e.g.
    // "18446744073709551616", so such a part yields nullopt instead of a wrapped value.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]; numeric ones in a
// pre-release carry no leading zero.
bool valid_identifiers(std::string_view text, bool pre_release)
{
    // Empty text after the separator fails, so "1.2.3-" and "1.2.3+" are rejected.
    if (text.empty())
        return false;
    size_t start = 0;
    while (true) {
        size_t dot = text.find('.', start);
        std::string_view identifier = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // A leading, trailing or doubled dot yields an empty identifier, so "a..b" and "a." fail
        // here.
        if (identifier.empty() || !std::all_of(identifier.begin(), identifier.end(), is_identifier_char))
            return false;
        // Leading zeros count only in a pre-release: "+001" is valid build metadata, "-01" is not.
        if (pre_release && is_numeric(identifier) && identifier.size() > 1 && identifier[0] == '0')
            return false;
        if (dot == std::string_view::npos)
            return true;
        start = dot + 1;
    }
}

// Always returns at least one part: "" gives one empty part and "1.2.3" gives three.
std::vector<std::string_view> split_dots(std::string_view text)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            return parts;
        start = dot + 1;
    }
}

// Expects digit strings without leading zeros, which both parse and valid_identifiers enforce;
// comparing as text avoids overflow for numeric identifiers of any length, e.g. "10" vs "9" gives
// 1 by length alone.
int compare_numeric_text(std::string_view a, std::string_view b)
{
    // Without leading zeros, a longer number is a larger one.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

} // namespace

std::optional<AppVersion> AppVersion::parse(std::string_view text)
{
    AppVersion version;
    // '+' is split off first because build metadata may contain '-': "1.0.0-rc+a-b" keeps "a-b" as
    // build and "rc" as pre-release, while "1.0.0-alpha-1" gets pre-release "alpha-1" from the
    // first hyphen.
    size_t plus = text.find('+');
    if (plus != std::string_view::npos) {
        std::string_view build = text.substr(plus + 1);
        if (!valid_identifiers(build, false))
            return std::nullopt;
        version.build_metadata = std::string(build);
        text = text.substr(0, plus);
    }
    size_t hyphen = text.find('-');
    if (hyphen != std::string_view::npos) {
        std::string_view pre_release = text.substr(hyphen + 1);
        if (!valid_identifiers(pre_release, true))
            return std::nullopt;
        version.pre_release = std::string(pre_release);
        text = text.substr(0, hyphen);
    }
    auto core = split_dots(text);
    if (core.size() != 3)
        return std::nullopt;
    auto major = parse_number(core[0]);
    auto minor = parse_number(core[1]);
    auto patch = parse_number(core[2]);
    if (!major || !minor || !patch)
        return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

std::string AppVersion::to_string() const
{
    // parse never stores an empty pre-release or build, so skipping empty ones lets
    // parse(to_string()) give back the same fields.
    std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre_release.empty())
        text += "-" + pre_release;
    if (!build_metadata.empty())
        text += "+" + build_metadata;
    return text;
}

// Returns -1, 0 or 1; build metadata is never consulted, so "1.0.0+a" and "1.0.0+b" compare equal.
int compare(const AppVersion& a, const AppVersion& b)
{
    for (auto [x, y] : { std::pair { a.major, b.major }, std::pair { a.minor, b.minor }, std::pair { a.patch, b.patch } }) {
        if (x != y)
            return x < y ? -1 : 1;
    }
    // A version without a pre-release has higher precedence than one with.
    if (a.pre_release.empty() || b.pre_release.empty()) {
        if (a.pre_release.empty() == b.pre_release.empty())
            return 0;
        return a.pre_release.empty() ? 1 : -1;
    }
    // Example: "alpha.1" vs "alpha.beta": "alpha" ties, then numeric "1" against textual "beta"
    // gives -1.
    auto left = split_dots(a.pre_release);
    auto right = split_dots(b.pre_release);
    for (size_t i = 0; i < left.size() && i < right.size(); ++i) {
        bool left_numeric = is_numeric(left[i]);
        bool right_numeric = is_numeric(right[i]);
        int order;
        if (left_numeric && right_numeric)
            order = compare_numeric_text(left[i], right[i]);
        else if (left_numeric != right_numeric)
            order = left_numeric ? -1 : 1; // numeric identifiers sort first
        else {
            // Plain byte order, so uppercase sorts before lowercase: "B" < "a".
            int text_order = left[i].compare(right[i]);
            order = text_order < 0 ? -1 : (text_order > 0 ? 1 : 0);
        }
        if (order)
            return order;
    }
    // When every shared identifier ties, the longer list wins: "alpha" < "alpha.1".
    if (left.size() != right.size())
        return left.size() < right.size() ? -1 : 1;
    return 0;
}

} // namespace platform
