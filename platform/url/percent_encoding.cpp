/*
 * Builds each percent-encode set as a compile-time 256-entry table that marks the bytes needing
 * escape, then uses the tables to encode byte strings and to decode %XX escapes. The sets nest:
 * query extends C0 control, path extends query, userinfo extends path and component extends
 * userinfo, while fragment and special query branch off C0 control and query. The encoders look
 * the table up once per call and copy unmarked bytes straight through.
 */
#include "percent_encoding.h"

#include <array>

namespace platform::url_detail {

namespace {

using Table = std::array<bool, 256>;

// The table is taken by value, so each set is a copy of its parent with the bytes of `extra` also
// marked, and the parent stays unchanged.
constexpr Table with(Table table, std::string_view extra)
{
    for (char c : extra)
        table[static_cast<uint8_t>(c)] = true;
    return table;
}

constexpr Table c0_control_table()
{
    Table table {};
    // Marks every byte below 0x20 and every byte above 0x7E, so in every set derived from this
    // one, all non-ASCII UTF-8 bytes are escaped.
    for (int b = 0; b < 256; ++b)
        table[b] = b < 0x20 || b > 0x7E;
    return table;
}

constexpr Table c0_control = c0_control_table();
constexpr Table fragment = with(c0_control, " \"<>`");
constexpr Table query = with(c0_control, " \"#<>");
constexpr Table special_query = with(query, "'");
constexpr Table path = with(query, "?^`{}");
constexpr Table userinfo = with(path, "/:;=@[\\]|");
constexpr Table component = with(userinfo, "$%&+,");

const Table& table_for(EncodeSet set)
{
    switch (set) {
    case EncodeSet::C0Control:
        return c0_control;
    case EncodeSet::Fragment:
        return fragment;
    case EncodeSet::Query:
        return query;
    case EncodeSet::SpecialQuery:
        return special_query;
    case EncodeSet::Path:
        return path;
    case EncodeSet::Userinfo:
        return userinfo;
    case EncodeSet::Component:
        return component;
    }
    // Reached only for a value outside the enumerators, and it falls back to the widest set.
    return component;
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Returns -1 for any non-hex byte; callers test for a negative value.
    return -1;
}

} // namespace

bool in_encode_set(uint8_t byte, EncodeSet set)
{
    return table_for(set)[byte];
}

void percent_encode_append(std::string& out, uint8_t byte, EncodeSet set)
{
    if (!table_for(set)[byte]) {
        out.push_back(static_cast<char>(byte));
        return;
    }
    // Upper-case hex: for byte 0xE9, 0xE9 >> 4 = 14 gives 'E' and 0xE9 & 0xF = 9 gives '9', so the
    // output is "%E9".
    static constexpr char digits[] = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0xF]);
}

void percent_encode_append(std::string& out, std::string_view bytes, EncodeSet set)
{
    const Table& table = table_for(set);
    // This reserve is only a lower bound, because each escaped byte grows to three.
    out.reserve(out.size() + bytes.size());
    for (char c : bytes) {
        auto byte = static_cast<uint8_t>(c);
        if (!table[byte])
            out.push_back(c);
        else
            percent_encode_append(out, byte, set);
    }
}

std::string percent_encode(std::string_view bytes, EncodeSet set)
{
    std::string out;
    out.reserve(bytes.size());
    percent_encode_append(out, bytes, set);
    return out;
}

std::string percent_decode(std::string_view input)
{
    std::string out;
    out.reserve(input.size());
    for (size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '%' && i + 2 < input.size()) {
            int high = hex_value(input[i + 1]);
            int low = hex_value(input[i + 2]);
            // Both digits must be hex. "%2e" yields '.', while "%zz" keeps its '%' and the loop
            // goes on from the 'z'.
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(input[i]);
    }
    return out;
}

} // namespace platform::url_detail
