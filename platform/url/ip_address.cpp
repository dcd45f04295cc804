/*
 * Turns the text of numeric hosts into addresses and back, with IPv4 held as one 32-bit number and
 * IPv6 as eight 16-bit pieces. A malformed text gives nullopt rather than a partial address. The
 * IPv4 path splits at the dots, reads each part in its own radix and adds the parts up by
 * position. The IPv6 path fills pieces from the left and, once the text is used up, moves those
 * after `::` to the right end. Its dotted tail has a reader of its own, which takes plain decimal
 * numbers. No state is kept between calls.
 */
#include "platform/url/ip_address.hpp"

#include "platform/text/ascii.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>

namespace platform::url {
namespace {

// Gives -1 for a character that is no hexadecimal digit, so the result has to be tested before it
// is used in arithmetic.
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
        // The size test leaves a lone `0` decimal. `010` reads as 8 and `08` is refused; a bare
        // `0x` has no digits left and counts as 0.
        radix = 8;
        text.remove_prefix(1);
    }
    // 2^40 lies above 2^32, the largest limit parse_ipv4 tests, so a saturated number still fails
    // there, and 2^40 * 16 + 15 is far from overflowing 64 bits.
    constexpr std::uint64_t saturated = std::uint64_t{1} << 40;
    std::uint64_t value = 0;
    for (const char c : text) {
        const int digit = hex_digit(c);
        if (digit < 0 || digit >= radix) return std::nullopt;
        value = std::min(value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit), saturated);
    }
    return value;
}

// The dot-separated parts of `text` into `parts`, a trailing empty part dropped; the count, or
// nullopt when there are more than fit.
template <std::size_t N>
std::optional<std::size_t> split_dots(std::string_view text, std::array<std::string_view, N>& parts) {
    std::size_t count = 0;
    for (std::size_t start = 0;;) {
        const std::size_t dot = text.find('.', start);
        if (count == N) return std::nullopt;
        if (dot == std::string_view::npos) {
            parts[count++] = text.substr(start);
            break;
        }
        parts[count++] = text.substr(start, dot - start);
        start = dot + 1;
    }
    // `1.2.3.4.` fills five parts and counts as 4. A single empty part is kept, so the count is at
    // least 1.
    if (count > 1 && parts[count - 1].empty()) --count;
    return count;
}

} // namespace

bool ends_in_a_number(std::string_view domain) {
    if (domain.ends_with('.')) domain.remove_suffix(1);
    const std::size_t dot = domain.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
    if (last.empty()) return false;
    // `08` is no valid octal number but still ends the domain in a number, so digits are tested
    // before the stricter parse.
    if (std::all_of(last.begin(), last.end(), text::is_ascii_digit)) return true;
    return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view text) {
    std::array<std::string_view, 5> parts; // room for a trailing empty part
    const auto split = split_dots(text, parts);
    if (!split || *split > 4) return std::nullopt;
    const std::size_t count = *split;
    std::array<std::uint64_t, 4> numbers{};
    for (std::size_t i = 0; i < count; ++i) {
        const auto number = parse_ipv4_number(parts[i]);
        if (!number) return std::nullopt;
        numbers[i] = *number;
    }
    for (std::size_t i = 0; i + 1 < count; ++i)
        if (numbers[i] > 255) return std::nullopt;
    // The count is at least 1, so this cannot wrap. For `1.2.3` it is 2: the last number must be
    // below 2^16, and the result is 1.2.0.3.
    const std::size_t leading = count - 1;
    if (numbers[leading] >= (std::uint64_t{1} << (8 * (4 - leading)))) return std::nullopt;
    std::uint64_t address = numbers[leading];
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
        // Two numbers share a piece: 192 and then 168 give 192 * 0x100 + 168, which is 0xC0A8.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + value);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
    }
    return numbers_seen == 4;
}

// Moves the pieces from `compress` up to `piece` to the right end, last one first, and swaps zeros
// into their places. For `1::2:3`, compress is 2 and piece is 4, so slots 3 and 2 go to 7 and 6.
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
        // The `::` uses up one piece, which stays zero; compress marks the piece after it.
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
            // The dotted tail fills two pieces, so it can start at piece 6 at the latest.
            if (length == 0 || piece > 6) return std::nullopt;
            // The digits were read as hexadecimal; step back so that the IPv4 reader takes them
            // again as decimal.
            pos -= length;
            if (!parse_ipv4_in_ipv6(text, pos, address, piece)) return std::nullopt;
            break;
        }
        if (pos < text.size() && text[pos] == ':') {
            // A single colon cannot end the address: `1:` is refused, while the second colon of
            // `1::` is handled at the top of the loop.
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
    char text[16];
    char* end = text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (shift != 24) *end++ = '.';
        end = std::to_chars(end, text + sizeof text, (address >> shift) & 0xFF).ptr;
    }
    return std::string(text, end);
}

namespace {

std::optional<std::size_t> longest_zero_run(const Ipv6Address& address) {
    std::optional<std::size_t> best;
    // Starting at 1 leaves a lone zero piece uncompressed, and the strict comparison below keeps
    // the first of two equal runs.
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
            // The piece before the run has already written one colon; a run at the very start has
            // to write both.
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
