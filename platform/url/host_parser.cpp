/*
 * Parses and serializes URL hosts. Bracketed input goes to the IPv6 parser and comes back in
 * compressed bracketed form. Opaque hosts are checked for forbidden code points and
 * percent-encoded. Any other host is percent-decoded, repaired if it is not valid UTF-8 and passed
 * to domain_to_ascii; if its last label then looks numeric, it is parsed and re-serialized as a
 * dotted IPv4 address. The helpers keep no state, and each result uses std::nullopt for failure.
 */
#include "host_parser.h"

#include "percent_encoding.h"
#include "utf8.h"

#include <platform/url.h>

#include <vector>

namespace platform::url_detail {

namespace {

bool is_ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_ascii_hex_digit(char c)
{
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hex_value(char c)
{
    if (is_ascii_digit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // Both callers check for a hex digit first, so any character reaching here is an uppercase A
    // to F.
    return c - 'A' + 10;
}

std::vector<std::string_view> split_on_dots(std::string_view input)
{
    // Every dot splits, and empty parts are kept: "1..2." gives "1", "", "2", "". Empty input
    // gives one empty part, so the result is never empty and parse_ipv4 can call back() on it.
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t dot = input.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(input.substr(start));
            return parts;
        }
        parts.push_back(input.substr(start, dot - start));
        start = dot + 1;
    }
}

// Values past 2^32 only ever fail, so the number saturates there instead of
// growing without bound on long digit strings.
constexpr uint64_t saturation = uint64_t { 1 } << 40;

// An IPv4 part: decimal, octal with a leading "0", or hex with "0x".
std::optional<uint64_t> parse_ipv4_number(std::string_view input)
{
    if (input.empty())
        return std::nullopt;
    // "0x1F" is hex 31 and "017" is octal 15. A lone "0" is too short to be octal and stays
    // decimal. "08" is treated as octal and fails on the '8'.
    unsigned radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        radix = 16;
        input.remove_prefix(2);
    } else if (input.size() >= 2 && input[0] == '0') {
        radix = 8;
        input.remove_prefix(1);
    }
    // A bare "0x" counts as zero.
    if (input.empty())
        return 0;
    uint64_t value = 0;
    for (char c : input) {
        unsigned digit;
        if (radix == 16 && is_ascii_hex_digit(c))
            digit = static_cast<unsigned>(hex_value(c));
        else if (radix == 10 && is_ascii_digit(c))
            digit = static_cast<unsigned>(c - '0');
        else if (radix == 8 && c >= '0' && c <= '7')
            digit = static_cast<unsigned>(c - '0');
        else
            return std::nullopt;
        value = value * radix + digit;
        // Capping at 2^40 stays above every limit parse_ipv4 checks, so oversized parts still
        // fail. Because value is at most 2^40 before each step, value * 16 + 15 cannot overflow.
        if (value > saturation)
            value = saturation;
    }
    return value;
}

std::optional<std::string> parse_opaque_host(std::string_view input)
{
    // Only forbidden host code points reject an opaque host; non-ASCII bytes and '%' pass, and C0
    // controls are percent-encoded.
    for (char c : input) {
        if (is_forbidden_host_code_point(static_cast<uint8_t>(c)))
            return std::nullopt;
    }
    return percent_encode(input, EncodeSet::C0Control);
}

} // namespace

bool is_forbidden_host_code_point(uint8_t c)
{
    switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
        return true;
    default:
        return false;
    }
}

bool is_forbidden_domain_code_point(uint8_t c)
{
    // Domains also reject control bytes 0x00 to 0x1F, '%' and DEL on top of the host set.
    return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

bool ends_in_a_number(std::string_view input)
{
    // Looks only at the last label, ignoring one trailing dot: "a.0x10." checks "0x10". A lone "."
    // is not a number. All-digit labels count even when they fail as octal, so "1.09" is sent to
    // parse_ipv4 and rejected there.
    std::string_view last = input;
    if (last.ends_with('.')) {
        if (last.size() == 1)
            return false;
        last.remove_suffix(1);
    }
    size_t dot = last.rfind('.');
    if (dot != std::string_view::npos)
        last.remove_prefix(dot + 1);
    if (!last.empty()) {
        bool all_digits = true;
        for (char c : last)
            all_digits = all_digits && is_ascii_digit(c);
        if (all_digits)
            return true;
    }
    return parse_ipv4_number(last).has_value();
}

std::optional<uint32_t> parse_ipv4(std::string_view input)
{
    auto parts = split_on_dots(input);
    // One trailing dot is allowed: "1.2.3.4." has an empty fifth part that is dropped. A single
    // empty part is kept, so parse_ipv4_number rejects it.
    if (parts.back().empty() && parts.size() > 1)
        parts.pop_back();
    if (parts.size() > 4)
        return std::nullopt;
    std::vector<uint64_t> numbers;
    numbers.reserve(parts.size());
    for (auto part : parts) {
        auto number = parse_ipv4_number(part);
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
    }
    // Every part except the last must fit in one byte.
    for (size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255)
            return std::nullopt;
    }
    uint64_t last = numbers.back();
    // The last part fills all remaining bytes: with n parts it must be below 2^(8*(5-n)). For
    // "127.1", n is 2, the limit is 2^24 and the address is (127 << 24) + 1, which is 127.0.0.1.
    if (last >= (uint64_t { 1 } << (8 * (5 - numbers.size()))))
        return std::nullopt;
    uint64_t address = last;
    for (size_t i = 0; i + 1 < numbers.size(); ++i)
        address += numbers[i] << (8 * (3 - i));
    return static_cast<uint32_t>(address);
}

std::optional<std::array<uint16_t, 8>> parse_ipv6(std::string_view input)
{
    std::array<uint16_t, 8> address {};
    size_t piece_index = 0;
    std::optional<size_t> compress;
    size_t pointer = 0;
    const size_t size = input.size();
    auto at = [&](size_t i) -> int {
        return i < size ? static_cast<uint8_t>(input[i]) : -1;
    };

    // A leading colon is allowed only as "::". Piece 0 stays zero, and compression starts at piece
    // 1.
    if (at(pointer) == ':') {
        if (at(pointer + 1) != ':')
            return std::nullopt;
        pointer += 2;
        ++piece_index;
        compress = piece_index;
    }

    while (at(pointer) != -1) {
        if (piece_index == 8)
            return std::nullopt;
        // A colon here directly follows the colon that ended the previous piece, so this is an
        // inner "::". A second "::" fails.
        if (at(pointer) == ':') {
            if (compress)
                return std::nullopt;
            ++pointer;
            ++piece_index;
            compress = piece_index;
            continue;
        }
        unsigned value = 0;
        size_t length = 0;
        // At most four hex digits are read. A fifth digit is then neither '.', ':' nor the end, so
        // it fails below.
        while (length < 4 && pointer < size && is_ascii_hex_digit(input[pointer])) {
            value = value * 0x10 + static_cast<unsigned>(hex_value(input[pointer]));
            ++pointer;
            ++length;
        }
        // A dotted IPv4 tail rewinds over the hex digits just read and re-reads them as decimal.
        // It needs two free pieces, hence the piece_index limit of 6. Each pair of numbers packs
        // into one piece: 192.168 becomes 0xC0A8. A leading zero such as "01" fails.
        if (at(pointer) == '.') {
            if (length == 0)
                return std::nullopt;
            pointer -= length;
            if (piece_index > 6)
                return std::nullopt;
            int numbers_seen = 0;
            while (at(pointer) != -1) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    if (at(pointer) == '.' && numbers_seen < 4)
                        ++pointer;
                    else
                        return std::nullopt;
                }
                if (pointer >= size || !is_ascii_digit(input[pointer]))
                    return std::nullopt;
                while (pointer < size && is_ascii_digit(input[pointer])) {
                    unsigned number = static_cast<unsigned>(input[pointer] - '0');
                    if (!ipv4_piece)
                        ipv4_piece = number;
                    else if (*ipv4_piece == 0)
                        return std::nullopt;
                    else
                        ipv4_piece = *ipv4_piece * 10 + number;
                    if (*ipv4_piece > 255)
                        return std::nullopt;
                    ++pointer;
                }
                address[piece_index] = static_cast<uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4)
                    ++piece_index;
            }
            if (numbers_seen != 4)
                return std::nullopt;
            break;
        }
        // A piece must be followed by the end or by a colon with more input after it, so a
        // trailing single colon fails.
        if (at(pointer) == ':') {
            ++pointer;
            if (at(pointer) == -1)
                return std::nullopt;
        } else if (at(pointer) != -1)
            return std::nullopt;
        address[piece_index] = static_cast<uint16_t>(value);
        ++piece_index;
    }

    // The pieces after the compression point move to the end, last first. For "1::2", piece_index
    // is 2, compress is 1 and swaps is 1; piece 1 swaps with piece 7, giving 1,0,0,0,0,0,0,2.
    // Without "::", exactly eight pieces are required.
    if (compress) {
        size_t swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8)
        return std::nullopt;
    return address;
}

std::string serialize_ipv4(uint32_t address)
{
    std::string out;
    for (int i = 3; i >= 0; --i) {
        out += std::to_string((address >> (8 * i)) & 0xFF);
        if (i)
            out.push_back('.');
    }
    return out;
}

std::string serialize_ipv6(const std::array<uint16_t, 8>& address)
{
    // The first longest run of two or more zero pieces is compressed.
    std::optional<size_t> compress;
    // Starting at 1 means a lone zero piece is never compressed. The strict comparison keeps the
    // first of two equal runs.
    size_t best_length = 1;
    for (size_t i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < 8 && address[end] == 0)
            ++end;
        if (end - i > best_length) {
            best_length = end - i;
            compress = i;
        }
        i = end;
    }

    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "[";
    bool ignore_zero = false;
    // At the start of the run, ":" is added after the previous piece's trailing colon ("::" at
    // index 0), and the rest of the run is skipped. So 1,0,0,0,0,0,0,2 gives "[1::2]" and
    // 1,0,0,0,0,0,0,0 gives "[1::]".
    for (size_t i = 0; i < 8; ++i) {
        if (ignore_zero && address[i] == 0)
            continue;
        ignore_zero = false;
        if (compress == i) {
            out += i == 0 ? "::" : ":";
            ignore_zero = true;
            continue;
        }
        uint16_t piece = address[i];
        bool started = false;
        // Leading zeros of each piece are dropped, but at least one digit is always written.
        for (int shift = 12; shift >= 0; shift -= 4) {
            unsigned digit = (piece >> shift) & 0xF;
            if (digit || started || shift == 0) {
                out.push_back(digits[digit]);
                started = true;
            }
        }
        if (i != 7)
            out.push_back(':');
    }
    out.push_back(']');
    return out;
}

std::optional<std::string> parse_host(std::string_view input, bool is_opaque)
{
    // A '[' must be closed by ']', and a lone "[" fails the size check.
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']')
            return std::nullopt;
        auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address)
            return std::nullopt;
        return serialize_ipv6(*address);
    }
    if (is_opaque)
        return parse_opaque_host(input);

    // Percent-decoding can produce invalid UTF-8, so it is repaired before domain_to_ascii.
    std::string domain = percent_decode(input);
    if (!is_valid_utf8(domain))
        domain = repair_utf8(domain);
    auto ascii_domain = domain_to_ascii(domain);
    if (!ascii_domain)
        return std::nullopt;
    if (ends_in_a_number(*ascii_domain)) {
        auto address = parse_ipv4(*ascii_domain);
        if (!address)
            return std::nullopt;
        return serialize_ipv4(*address);
    }
    return ascii_domain;
}

} // namespace platform::url_detail
