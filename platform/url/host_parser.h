// The host parser: domains (through domain to ASCII), IPv4 in all its
// historical spellings, bracketed IPv6, and opaque hosts of non-special
// schemes. The result is the host's serialisation.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::url_detail {

std::optional<std::string> parse_host(std::string_view input, bool is_opaque);

std::optional<uint32_t> parse_ipv4(std::string_view);
std::optional<std::array<uint16_t, 8>> parse_ipv6(std::string_view);
std::string serialize_ipv4(uint32_t);
std::string serialize_ipv6(const std::array<uint16_t, 8>&);

// True when the last non-empty label is all digits or a valid IPv4 number,
// which commits the host to being an IPv4 address.
bool ends_in_a_number(std::string_view);

bool is_forbidden_host_code_point(uint8_t);
bool is_forbidden_domain_code_point(uint8_t);

} // namespace platform::url_detail
