/*
 * Builds the ready-made value parsers and the integer readers beneath them. A parser gets one word
 * and yields either a typed AnyValue or a ValueError that tells the caller how to word the
 * refusal. The text, path and integer parsers reject malformed UTF-8 before reading the word. The
 * integer readers return plain error text, which the parsers wrap as a validation reason.
 */
#include "cli/parser/value_parser.hpp"

#include "platform/text/utf8.hpp"

#include <filesystem>
#include <limits>

namespace bundra::cli {

namespace {

constexpr const char* invalid_digit = "invalid digit found in string";

// Digits after an optional sign, accumulated with overflow checks in the sign's direction.
std::expected<std::int64_t, std::string> parse_signed_digits(std::string_view digits, bool negative) {
    std::int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::unexpected(invalid_digit);
        const int digit = c - '0';
        // Negative values are built downwards because the minimum's magnitude is one above the
        // maximum, so -9223372036854775808 could not be built as a positive number and negated.
        if (negative) {
            // The test runs before the multiplication, since signed overflow is undefined. At
            // -922337203685477580 the digit 8 passes and gives exactly the minimum, while 9 moves
            // the bound to -922337203685477579 and is refused.
            if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) {
                return std::unexpected("number too small to fit in target type");
            }
            value = value * 10 - digit;
        } else {
            if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
                return std::unexpected("number too large to fit in target type");
            }
            value = value * 10 + digit;
        }
    }
    return value;
}

} // namespace

bool is_utf8_word(std::string_view word) { return platform::text::is_valid_utf8(word); }

std::expected<std::int64_t, std::string> parse_i64(std::string_view text) {
    if (text.empty()) return std::unexpected("cannot parse integer from empty string");
    const bool negative = text.front() == '-';
    if (negative || text.front() == '+') text.remove_prefix(1);
    // A lone sign has no digits; without this test it would parse as 0.
    if (text.empty()) return std::unexpected(invalid_digit);
    return parse_signed_digits(text, negative);
}

std::expected<std::uint64_t, std::string> parse_u64(std::string_view text) {
    if (text.empty()) return std::unexpected("cannot parse integer from empty string");
    // Just "+" is skipped, so "-1" and even "-0" fail at the minus as an invalid digit.
    if (text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::unexpected(invalid_digit);
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::unexpected(invalid_digit);
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // At 1844674407370955161 the digit 5 still fits and gives the maximum; 6 lowers the bound
        // by one and is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return std::unexpected("number too large to fit in target type");
        }
        value = value * 10 + digit;
    }
    return value;
}

ValueParser text_parser() {
    return ValueParser([](std::string_view word, ValueSource) -> ParseResult {
        if (!is_utf8_word(word)) return std::unexpected(ValueError::invalid_utf8());
        return AnyValue::of(std::string(word));
    });
}

// Builds the path from the text alone, without asking the file system whether it exists.
ValueParser path_parser() {
    return ValueParser([](std::string_view word, ValueSource) -> ParseResult {
        if (!is_utf8_word(word)) return std::unexpected(ValueError::invalid_utf8());
        return AnyValue::of(std::filesystem::path(std::string(word)));
    });
}

// Going through enum_parser also fills the list of possible values, so both words can be shown in
// help and errors.
ValueParser bool_parser() {
    return enum_parser<bool>(
        {{true, PossibleValue{"true", "", {}, false}}, {false, PossibleValue{"false", "", {}, false}}});
}

ValueParser u64_parser() {
    return parser_from_fn<std::uint64_t>([](std::string_view word) { return parse_u64(word); });
}

// The closure keeps its own copy of `message`, because the parser outlives this call.
ValueParser refusing_parser(std::string message) {
    return ValueParser([message](std::string_view, ValueSource) -> ParseResult {
        return std::unexpected(ValueError::refused(StyledText(message)));
    });
}

std::expected<std::int64_t, ValueError> parse_ranged(std::string_view word, std::int64_t min, std::int64_t max) {
    if (!is_utf8_word(word)) return std::unexpected(ValueError::invalid_utf8());
    const auto value = parse_i64(word);
    if (!value) return std::unexpected(ValueError::validation(StyledText(value.error())));
    // Both bounds are inclusive: 256 with 0 to 255 gives "256 is not in 0..=255". A number beyond
    // 64 bits has already failed above with the integer reader's own text.
    if (*value < min || *value > max) {
        return std::unexpected(
            ValueError::validation(StyledText(fmt::format("{} is not in {}..={}", *value, min, max))));
    }
    return *value;
}

} // namespace bundra::cli
