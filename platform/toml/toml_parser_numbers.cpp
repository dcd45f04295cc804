/*
 * Reads TOML integers, floats, dates and times at the cursor and adds one node for each. A few
 * characters of lookahead decide between a number and a date or time; the characters are then
 * checked by hand, so the conversion that follows gets well-formed digits. A value ends where its
 * own characters end: whatever comes next is left to the caller, which rejects stray text.
 */
#include "platform/toml/toml_parser.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace platform::toml::detail {
namespace {

constexpr const char* datetime_fault = "invalid date-time";
constexpr const char* out_of_range_fault = "invalid date-time\nvalue is out of range";
constexpr const char* integer_fault = "invalid integer";
constexpr const char* float_fault = "invalid floating-point number";

bool is_decimal(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_decimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_octal(char c) { return c >= '0' && c <= '7'; }
bool is_binary(char c) { return c == '0' || c == '1'; }

// Plus signs go as well as underscores, because std::from_chars takes no leading plus. In an
// exponent the plus has no effect, so `1e+5` may become `1e5`.
std::string without_underscores(std::string_view digits) {
    std::string out;
    for (const char c : digits)
        if (c != '_' && c != '+') out += c;
    return out;
}

// from_chars leaves the value alone when it is out of range; decide between overflow and
// underflow from where the digits stand.
double parse_double(const std::string& digits, bool negative) {
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc::result_out_of_range) return value;
    const std::size_t exponent = digits.find_first_of("eE");
    // `1e-400` has a minus after the `e` and becomes zero; `1e400` becomes infinity. Without an
    // exponent, a dot as the first character that is neither minus nor zero means a tiny value, as
    // in `0.00…1`, while a long run of digits before the dot means a huge one.
    const bool tiny = exponent != std::string::npos ? digits.compare(exponent + 1, 1, "-") == 0
                                                    : digits.find_first_not_of("-0") == digits.find('.');
    const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    return negative ? -magnitude : magnitude;
}

} // namespace

NodeId Parser::parse_number_or_datetime() {
    const auto digit = [&](std::size_t ahead) { return is_decimal(peek(ahead)); };
    // Four digits and a dash cannot begin a valid number, nor can two digits and a colon, so this
    // lookahead takes nothing away from parse_number.
    const bool date = digit(0) && digit(1) && digit(2) && digit(3) && peek(4) == '-';
    const bool time = digit(0) && digit(1) && peek(2) == ':';
    return date || time ? parse_datetime() : parse_number();
}

NodeId Parser::parse_number() {
    const std::size_t start = pos_;
    const bool negative = peek() == '-';
    const bool sign = negative || peek() == '+';
    if (sign) ++pos_;
    // The type of the argument, std::int64_t or double, picks the kind of node. pos_ must already
    // be past the last character, as the span is taken at the call.
    auto number = [&](auto value) {
        const Span span{start, pos_};
        return add_node(Node{span, span, value});
    };
    if (starts_with("inf") || starts_with("nan")) {
        double value =
            peek() == 'i' ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
        pos_ += 3;
        return number(negative ? -value : value);
    }
    if (!is_decimal(peek())) {
        // Words such as `nil` also arrive here from parse_value, so they get the same message as
        // any other unknown value.
        if (!sign) fail_at("invalid string\nexpected `\"`, `'`", start);
        fail(integer_fault);
    }

    int base = 10;
    // A prefix is recognised only without a sign. In `+0x1` the integer ends after `0`, and the
    // `x1` left over is rejected by the caller.
    if (!sign && peek() == '0' && (peek(1) == 'x' || peek(1) == 'o' || peek(1) == 'b')) {
        base = peek(1) == 'x' ? 16 : peek(1) == 'o' ? 8 : 2;
        pos_ += 2;
        if (!read_digits(base == 16 ? is_hex : base == 8 ? is_octal : is_binary, integer_fault)) fail(integer_fault);
    } else {
        const std::size_t integer_start = pos_;
        // The result can be ignored, since a digit was seen above.
        read_digits(is_decimal, integer_fault);
        // `0` and `-0` pass, but `007` and `0_1` fail. The check stands before the fraction, so
        // `00.5` fails too.
        if (text_[integer_start] == '0' && pos_ - integer_start > 1) fail_at(integer_fault, integer_start);
        bool is_float = false;
        if (peek() == '.') {
            is_float = true;
            ++pos_;
            if (!read_digits(is_decimal, float_fault)) fail(float_fault);
        }
        if (peek() == 'e' || peek() == 'E') {
            is_float = true;
            ++pos_;
            if (peek() == '+' || peek() == '-') ++pos_;
            if (!read_digits(is_decimal, float_fault)) fail(float_fault);
        }
        if (is_float) return number(parse_double(without_underscores(text_.substr(start, pos_ - start)), negative));
    }

    // In base 10 the sign stays in, so the smallest 64-bit value converts without an overflow:
    // `-1_000` is passed on as `-1000`. For the other bases the two prefix characters are skipped,
    // as std::from_chars does not know them: `0xFF_FF` is passed on as `FFFF` and gives 65535.
    const std::size_t digits_start = base == 10 ? start : start + 2;
    const std::string digits = without_underscores(text_.substr(digits_start, pos_ - digits_start));
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (error != std::errc{}) fail_over("invalid integer\nnumber too large to fit in target type", Span{start, pos_});
    return number(value);
}

// Digits with single underscores between them; false when there is no digit.
bool Parser::read_digits(bool (*is_digit)(char), const char* fault) {
    if (!is_digit(peek())) return false;
    while (true) {
        if (is_digit(peek())) {
            ++pos_;
        } else if (peek() == '_') {
            // An underscore is reached only after a digit, so looking at the next character is
            // enough to refuse both `1__0` and `1_`.
            if (!is_digit(peek(1))) fail(fault);
            ++pos_;
        } else {
            return true;
        }
    }
}

NodeId Parser::parse_datetime() {
    const std::size_t start = pos_;
    Datetime datetime;
    if (peek(2) == ':') {
        datetime.time = read_time();
    } else {
        datetime.date = read_date();
        // A space joins date and time only if two digits and a colon follow. Otherwise the date
        // ends here, so that `1979-05-27 # note` remains a date with a comment.
        const bool space_then_time = peek() == ' ' && is_decimal(peek(1)) && is_decimal(peek(2)) && peek(3) == ':';
        if (peek() == 'T' || peek() == 't' || space_then_time) {
            ++pos_;
            datetime.time = read_time();
            // An offset is looked for only after a date and a time; behind a time alone it is left
            // for the caller to reject.
            if (peek() == 'Z' || peek() == 'z' || peek() == '+' || peek() == '-') datetime.offset = read_offset();
        }
    }
    const Span span{start, pos_};
    return add_node(Node{span, span, std::move(datetime)});
}

LocalDate Parser::read_date() {
    const std::size_t start = pos_;
    LocalDate date;
    // The year is read as two pairs: 1979 is 19 * 100 + 79.
    date.year = read_two_digits() * 100;
    date.year += read_two_digits_then('-');
    date.month = read_two_digits_then('-');
    date.day = read_two_digits();
    // The month is tested first, so days_in_month is called only with a month from 1 to 12.
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > days_in_month(date.year, date.month))
        fail_over(out_of_range_fault, Span{start, pos_});
    return date;
}

LocalTime Parser::read_time() {
    const std::size_t start = pos_;
    LocalTime time;
    time.hour = read_two_digits_then(':');
    time.minute = read_two_digits_then(':');
    time.second = read_two_digits();
    if (peek() == '.') {
        ++pos_;
        const std::size_t fraction_start = pos_;
        while (is_decimal(peek()))
            ++pos_;
        if (pos_ == fraction_start) fail(datetime_fault);
        // The fraction is kept as its digits, so no precision is lost and trailing zeros survive.
        time.fraction = std::string(text_.substr(fraction_start, pos_ - fraction_start));
    }
    // Second 60 is accepted because a leap second is written that way.
    if (time.hour > 23 || time.minute > 59 || time.second > 60) fail_over(out_of_range_fault, Span{start, pos_});
    return time;
}

UtcOffset Parser::read_offset() {
    if (peek() == 'Z' || peek() == 'z') {
        ++pos_;
        return UtcOffset{true, 0};
    }
    const std::size_t start = pos_;
    const int sign = peek() == '-' ? -1 : 1;
    ++pos_;
    const int hours = read_two_digits_then(':');
    const int minutes = read_two_digits();
    if (hours > 23 || minutes > 59) fail_over(out_of_range_fault, Span{start, pos_});
    // The sign applies to hours and minutes together: `-07:30` gives -(7 * 60 + 30) = -450.
    return UtcOffset{false, sign * (hours * 60 + minutes)};
}

int Parser::read_two_digits_then(char separator) {
    const int value = read_two_digits();
    if (peek() != separator) fail(datetime_fault);
    ++pos_;
    return value;
}

// Needs exactly two digits at the cursor, so the result lies between 0 and 99; narrower ranges are
// up to the callers.
int Parser::read_two_digits() {
    if (!is_decimal(peek()) || !is_decimal(peek(1))) fail(datetime_fault);
    const int value = (peek() - '0') * 10 + (peek(1) - '0');
    pos_ += 2;
    return value;
}

} // namespace platform::toml::detail
