#include "platform/url/ip_address.hpp"

#include "platform/text/ascii.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace platform::url {
namespace {

int hex_digit(char c) {
    if (text::is_ascii_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Values above 2^32 only need to be recognised as too large, so they saturate.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int radix = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        text.remove_prefix(2);
    } else if (text.size() >= 2 && text[0] == '0') {
        radix = 8;
        text.remove_prefix(1);
    }
    constexpr std::uint64_t saturated = std::uint64_t{1} << 40;
    std::uint64_t value = 0;
    for (const char c : text) {
        const int digit = hex_digit(c);
        if (digit < 0 || digit >= radix) return std::nullopt;
        value = std::min(value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit), saturated);
    }
    return value;
}

std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t dot; (dot = text.find('.', start)) != std::string_view::npos; start = dot + 1)
        parts.push_back(text.substr(start, dot - start));
    parts.push_back(text.substr(start));
    if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
    return parts;
}

} // namespace

bool ends_in_a_number(std::string_view domain) {
    const std::vector<std::string_view> parts = split_dots(domain);
    const std::string_view last = parts.back();
    if (last.empty()) return false;
    if (std::all_of(last.begin(), last.end(), text::is_ascii_digit)) return true;
    return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view text) {
    const std::vector<std::string_view> parts = split_dots(text);
    if (parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (const std::string_view part : parts) {
        const auto number = parse_ipv4_number(part);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255) return std::nullopt;
    const std::size_t leading = numbers.size() - 1;
    if (numbers.back() >= (std::uint64_t{1} << (8 * (4 - leading)))) return std::nullopt;
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i < leading; ++i)
        address += numbers[i] << (8 * (3 - i));
    return static_cast<std::uint32_t>(address);
}

namespace {

// The dotted IPv4 tail of an IPv6 address, filling two pieces from `piece`.
bool parse_ipv4_in_ipv6(std::string_view text, std::size_t& pos, Ipv6Address& address, std::size_t& piece) {
    int numbers_seen = 0;
    while (pos < text.size()) {
        if (numbers_seen > 0) {
            if (text[pos] != '.' || numbers_seen >= 4) return false;
            ++pos;
        }
        if (pos >= text.size() || !text::is_ascii_digit(text[pos])) return false;
        int value = -1;
        for (; pos < text.size() && text::is_ascii_digit(text[pos]); ++pos) {
            if (value == 0) return false; // no leading zeros
            value = (value < 0 ? 0 : value * 10) + (text[pos] - '0');
            if (value > 255) return false;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + value);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
    }
    return numbers_seen == 4;
}

void expand_compression(Ipv6Address& address, std::size_t piece, std::size_t compress) {
    std::size_t swaps = piece - compress;
    for (std::size_t index = 7; index != 0 && swaps > 0; --index, --swaps)
        std::swap(address[index], address[compress + swaps - 1]);
}

} // namespace

std::optional<Ipv6Address> parse_ipv6(std::string_view text) {
    Ipv6Address address{};
    std::size_t piece = 0;
    std::optional<std::size_t> compress;
    std::size_t pos = 0;
    if (pos < text.size() && text[pos] == ':') {
        if (text.substr(0, 2) != "::") return std::nullopt;
        pos += 2;
        compress = ++piece;
    }
    while (pos < text.size()) {
        if (piece == 8) return std::nullopt;
        if (text[pos] == ':') {
            if (compress) return std::nullopt;
            ++pos;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        for (; length < 4 && pos < text.size() && hex_digit(text[pos]) >= 0; ++length, ++pos)
            value = value * 16 + static_cast<unsigned>(hex_digit(text[pos]));
        if (pos < text.size() && text[pos] == '.') {
            if (length == 0 || piece > 6) return std::nullopt;
            pos -= length;
            if (!parse_ipv4_in_ipv6(text, pos, address, piece)) return std::nullopt;
            break;
        }
        if (pos < text.size() && text[pos] == ':') {
            if (++pos >= text.size()) return std::nullopt;
        } else if (pos < text.size()) {
            return std::nullopt;
        }
        address[piece++] = static_cast<std::uint16_t>(value);
    }
    if (compress) {
        expand_compression(address, piece, *compress);
    } else if (piece != 8) {
        return std::nullopt;
    }
    return address;
}

std::string serialize_ipv4(std::uint32_t address) {
    return fmt::format("{}.{}.{}.{}", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF);
}

namespace {

std::optional<std::size_t> longest_zero_run(const Ipv6Address& address) {
    std::optional<std::size_t> best;
    std::size_t best_length = 1;
    for (std::size_t i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < 8 && address[end] == 0)
            ++end;
        if (end - i > best_length) {
            best = i;
            best_length = end - i;
        }
        i = end;
    }
    return best;
}

} // namespace

std::string serialize_ipv6(const Ipv6Address& address) {
    const std::optional<std::size_t> compress = longest_zero_run(address);
    std::string out = "[";
    bool ignore_zero = false;
    for (std::size_t i = 0; i < 8; ++i) {
        if (ignore_zero && address[i] == 0) continue;
        ignore_zero = false;
        if (compress == i) {
            out += i == 0 ? "::" : ":";
            ignore_zero = true;
            continue;
        }
        out += fmt::format("{:x}", address[i]);
        if (i != 7) out += ':';
    }
    return out + "]";
}

} // namespace platform::url
