#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::url {

using Ipv6Address = std::array<std::uint16_t, 8>;

// The URL standard's IPv4 parser: one to four dot-separated numbers, each decimal, octal
// (leading `0`) or hexadecimal (`0x`), the last one filling the remaining bytes.
std::optional<std::uint32_t> parse_ipv4(std::string_view text);

// True when the last dot-separated label (ignoring one trailing dot) is a number, which makes
// the host an IPv4 address or an invalid one rather than a domain.
bool ends_in_a_number(std::string_view domain);

// The text between `[` and `]`, with `::` compression and a dotted IPv4 tail.
std::optional<Ipv6Address> parse_ipv6(std::string_view text);

std::string serialize_ipv4(std::uint32_t address);
// Lower-case hexadecimal pieces, the first longest run of two or more zero pieces written `::`,
// within brackets.
std::string serialize_ipv6(const Ipv6Address& address);

} // namespace platform::url
