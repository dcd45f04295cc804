#include "platform/json/float_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace platform::json {
namespace {

// The shortest decimal digits d1 d2 … dn and the exponent k with |value| = 0.d1…dn × 10^k.
struct Digits {
    std::string digits;
    int point = 0; // k: where the decimal point falls relative to the first digit
};

Digits shortest_digits(double magnitude) {
    std::array<char, 64> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, std::chars_format::scientific);
    const std::string_view text(buffer.data(), result.ptr);
    const auto e = text.find('e');
    Digits out;
    for (const char c : text.substr(0, e)) {
        if (c != '.') out.digits += c;
    }
    int exponent = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    out.point = exponent + 1;
    return out;
}

// Digits placed around the decimal point without an exponent; a whole number ends in ".0".
void append_plain(std::string& out, const Digits& d) {
    const int length = static_cast<int>(d.digits.size());
    if (d.point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-d.point), '0');
        out += d.digits;
    } else if (d.point >= length) {
        out += d.digits;
        out.append(static_cast<std::size_t>(d.point - length), '0');
        out += ".0";
    } else {
        out.append(d.digits, 0, static_cast<std::size_t>(d.point));
        out += '.';
        out.append(d.digits, static_cast<std::size_t>(d.point));
    }
}

} // namespace

std::string float_display(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    std::string out = std::signbit(value) ? "-" : "";
    if (value == 0) return out + "0.0";
    append_plain(out, shortest_digits(std::fabs(value)));
    return out;
}

void append_float_json(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    if (std::signbit(value)) out += '-';
    if (value == 0) {
        out += "0.0";
        return;
    }
    const Digits d = shortest_digits(std::fabs(value));
    // Decimal notation while the number has at most 16 digits before the point and at most
    // four zeros after it.
    if (d.point > -5 && d.point <= 16) {
        append_plain(out, d);
        return;
    }
    out += d.digits[0];
    if (d.digits.size() > 1) {
        out += '.';
        out.append(d.digits, 1);
    }
    out += 'e';
    out += std::to_string(d.point - 1);
}

} // namespace platform::json
