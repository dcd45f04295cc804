#pragma once

#include "cli/parser/possible_value.hpp"
#include "cli/parser/styled_text.hpp"
#include "cli/parser/value.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace bundra::cli {

// Why a value parser refused a word. The parser turns it into its own error, naming the
// argument and the word.
class ValueError {
public:
    enum class Kind {
        InvalidValue,    // not one of the possible values, which the error lists
        ValueValidation, // refused with a reason
        UnknownArgument, // the option itself is refused; the tips say what to do instead
        InvalidUtf8,
    };

    static ValueError invalid_value() { return ValueError(Kind::InvalidValue, {}); }
    static ValueError validation(StyledText reason) { return ValueError(Kind::ValueValidation, std::move(reason)); }
    static ValueError refused(StyledText tip) {
        ValueError error(Kind::UnknownArgument, {});
        error.tips_.push_back(std::move(tip));
        return error;
    }
    static ValueError invalid_utf8() { return ValueError(Kind::InvalidUtf8, {}); }

    ValueError& with_tip(StyledText tip) {
        tips_.push_back(std::move(tip));
        return *this;
    }

    Kind kind() const { return kind_; }
    const StyledText& reason() const { return reason_; }
    const std::vector<StyledText>& tips() const { return tips_; }

private:
    ValueError(Kind kind, StyledText reason) : kind_(kind), reason_(std::move(reason)) {}

    Kind kind_;
    StyledText reason_;
    std::vector<StyledText> tips_;
};

using ParseResult = std::expected<AnyValue, ValueError>;
using ParseFn = std::function<ParseResult(std::string_view word, ValueSource source)>;

// Turns one word into a typed value, once per value word, before any relation between
// arguments is checked. Enumerations also list their possible values for help and errors.
class ValueParser {
public:
    explicit ValueParser(ParseFn parse, std::vector<PossibleValue> possible_values = {})
        : parse_(std::move(parse)), possible_values_(std::move(possible_values)) {}

    ParseResult parse(std::string_view word, ValueSource source) const { return parse_(word, source); }
    const std::vector<PossibleValue>& possible_values() const { return possible_values_; }

private:
    ParseFn parse_;
    std::vector<PossibleValue> possible_values_;
};

// Integer parses with the messages of the usual integer reader ("invalid digit found in
// string", "cannot parse integer from empty string", "number too large to fit in target type").
std::expected<std::int64_t, std::string> parse_i64(std::string_view text);
std::expected<std::uint64_t, std::string> parse_u64(std::string_view text);

// Any UTF-8 word, as std::string.
ValueParser text_parser();
// Any UTF-8 word, unchanged, as std::filesystem::path.
ValueParser path_parser();
// Exactly "true" or "false", as bool.
ValueParser bool_parser();
// Decimal digits with an optional leading "+", as std::uint64_t.
ValueParser u64_parser();
// A word that is always refused as an unknown argument, with `message` as its tip.
ValueParser refusing_parser(std::string message);

// A signed decimal integer within [min, max], yielded as T; outside it the reason is
// "{value} is not in {min}..={max}".
std::expected<std::int64_t, ValueError> parse_ranged(std::string_view word, std::int64_t min, std::int64_t max);

template <class T>
ValueParser ranged_integer_parser(std::int64_t min, std::int64_t max) {
    return ValueParser([min, max](std::string_view word, ValueSource) -> ParseResult {
        auto value = parse_ranged(word, min, max);
        if (!value) return std::unexpected(std::move(value.error()));
        return AnyValue::of(static_cast<T>(*value));
    });
}

// One of a closed set of words; the first member whose name or alias equals the word, exactly.
template <class E>
ValueParser enum_parser(std::vector<std::pair<E, PossibleValue>> members) {
    std::vector<PossibleValue> possible;
    for (const auto& member : members)
        possible.push_back(member.second);
    return ValueParser(
        [members](std::string_view word, ValueSource) -> ParseResult {
            for (const auto& [value, possible_value] : members) {
                if (possible_value.matches(word)) return AnyValue::of(value);
            }
            return std::unexpected(ValueError::invalid_value());
        },
        std::move(possible));
}

bool is_utf8_word(std::string_view word);

// Adapts a plain parse function (UTF-8 text in, value or error text out); the error text
// becomes the reason of the refusal.
template <class T, class Fn>
ValueParser parser_from_fn(Fn parse) {
    return ValueParser([parse](std::string_view word, ValueSource) -> ParseResult {
        if (!is_utf8_word(word)) return std::unexpected(ValueError::invalid_utf8());
        auto parsed = parse(word);
        if (!parsed) return std::unexpected(ValueError::validation(StyledText(fmt::format("{}", parsed.error()))));
        return AnyValue::of<T>(std::move(*parsed));
    });
}

} // namespace bundra::cli
