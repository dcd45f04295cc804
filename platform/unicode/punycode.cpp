/*
 * Decodes Punycode by replaying its insertions. The part before the last `-` is copied as it
 * stands, and each number read from the rest tells which code point to insert next and where.
 * `read_delta` reads a number with the current bias, then `adapt` works out the bias for the next
 * one, so the two must alternate.
 */
#include "platform/unicode/punycode.hpp"

#include "platform/text/utf8.hpp"

#include <cstdint>
#include <vector>

namespace platform::unicode {
namespace {

constexpr std::uint32_t base = 36;
constexpr std::uint32_t t_min = 1;
constexpr std::uint32_t t_max = 26;
constexpr std::uint32_t skew = 38;
constexpr std::uint32_t damp = 700;
constexpr std::uint32_t initial_bias = 72;
constexpr std::uint32_t initial_n = 128;
// Values are compared with this limit before they are added or multiplied, so the 32-bit
// arithmetic on `i`, `n` and the weight cannot wrap.
constexpr std::uint32_t max_int = 0x7FFFFFFF;

// Letters of either case stand for 0 to 25 and the digits `0` to `9` for 26 to 35.
std::optional<std::uint32_t> digit_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0' + 26);
    if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a');
    if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A');
    return std::nullopt;
}

// A first delta of 1400 with one point gives 1400 / 700 = 2, then 2 + 2 / 1 = 4. That is not above
// 455, so the loop is skipped and the new bias is 36 * 4 / (4 + 38) = 3.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t num_points, bool first_time) {
    delta = first_time ? delta / damp : delta / 2;
    delta += delta / num_points;
    std::uint32_t k = 0;
    while (delta > ((base - t_min) * t_max) / 2) {
        delta /= base - t_min;
        k += base;
    }
    return k + (base - t_min + 1) * delta / (delta + skew);
}

// With the initial bias of 72, `k` = 36 and 72 give 1, and `k` = 108 gives 26.
std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
    if (k <= bias) return t_min;
    if (k >= bias + t_max) return t_max;
    return k - bias;
}

// Reads one generalised variable-length integer starting at `pos` and adds it to `i`.
bool read_delta(std::string_view text, std::size_t& pos, std::uint32_t bias, std::uint32_t& i) {
    std::uint32_t weight = 1;
    for (std::uint32_t k = base;; k += base) {
        if (pos >= text.size()) return false;
        const auto digit = digit_value(text[pos++]);
        if (!digit) return false;
        if (*digit > (max_int - i) / weight) return false;
        i += *digit * weight;
        const std::uint32_t t = threshold(k, bias);
        // A digit below its threshold is the last one of the number; there is no separator between
        // numbers.
        if (*digit < t) return true;
        if (weight > max_int / (base - t)) return false;
        weight *= base - t;
    }
}

bool is_scalar_value(std::uint32_t n) { return n <= 0x10FFFF && (n < 0xD800 || n > 0xDFFF); }

} // namespace

std::optional<std::string> punycode_decode(std::string_view label) {
    if (label.size() > max_punycode_label_bytes) return std::nullopt;
    std::vector<char32_t> output;
    // The last `-` counts because the copied part may hold hyphens itself. Without one, the whole
    // label is read as deltas.
    const std::size_t delimiter = label.rfind('-');
    std::size_t pos = 0;
    if (delimiter != std::string_view::npos) {
        for (const char c : label.substr(0, delimiter)) {
            if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
            output.push_back(static_cast<unsigned char>(c));
        }
        pos = delimiter + 1;
    }
    std::uint32_t n = initial_n;
    std::uint32_t i = 0;
    std::uint32_t bias = initial_bias;
    while (pos < label.size()) {
        const std::uint32_t old_i = i;
        if (!read_delta(label, pos, bias, i)) return std::nullopt;
        const auto length = static_cast<std::uint32_t>(output.size() + 1);
        // `i` is at least 1 after an insertion, so `old_i == 0` holds for the first delta only.
        bias = adapt(i - old_i, length, old_i == 0);
        if (i / length > max_int - n) return std::nullopt;
        // For `mnchen-3ya`, `i` is 869 and there are 7 places: 869 / 7 = 124 takes `n` from 128 to
        // 252 (U+00FC), and the remainder 1 puts it after the `m`, giving `münchen`.
        n += i / length;
        i %= length;
        if (!is_scalar_value(n)) return std::nullopt;
        output.insert(output.begin() + i, n);
        ++i;
    }
    std::string utf8;
    for (const char32_t c : output)
        text::append_utf8(utf8, c);
    return utf8;
}

} // namespace platform::unicode
