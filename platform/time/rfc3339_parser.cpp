/*
 * Parses an RFC 3339 timestamp into an `Instant`. One scanner moves left to right through date,
 * time, offset and bracketed annotations, each step filling its part of a shared `Fields` and
 * checking ranges as it goes. The first failure ends the parse and is passed up unchanged. Only
 * when the whole text is consumed are the fields combined into UTC seconds.
 */
#include "platform/time/rfc3339_parser.hpp"

#include "platform/time/civil_time.hpp"

#include <array>

namespace platform::time {
namespace {

using TimeKind = TimeParseError::Kind;

// A cursor over the text that never moves back. `pos_` stays at or below the text's size, which
// `rest` relies on, so `advance` may be called only when not at the end.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool at_end() const { return pos_ == text_.size(); }
    // The '\0' given at the end is neither a digit, a sign nor a separator, so callers may compare
    // without testing for the end first.
    char peek() const { return at_end() ? '\0' : text_[pos_]; }
    std::string_view rest() const { return text_.substr(pos_); }
    void advance() { ++pos_; }

    bool eat_any(std::string_view choices) {
        if (at_end() || choices.find(peek()) == std::string_view::npos) return false;
        ++pos_;
        return true;
    }

    // Consumes one character out of `choices`; `what` is only the description put in the error.
    std::expected<void, TimeParseError> expect(std::string_view choices, const char* what) {
        if (eat_any(choices)) return {};
        return std::unexpected(fault(what));
    }

    // Exactly `count` decimal digits.
    std::expected<unsigned, TimeParseError> digits(int count, const char* what) {
        // The digits before a failure stay consumed, so the error names the character that broke
        // the run.
        unsigned value = 0;
        for (int i = 0; i < count; ++i) {
            if (at_end() || peek() < '0' || peek() > '9') return std::unexpected(fault(what));
            value = value * 10 + static_cast<unsigned>(text_[pos_++] - '0');
        }
        return value;
    }

    // The fraction after a decimal point, as nanoseconds; later digits are dropped.
    std::expected<std::uint32_t, TimeParseError> fraction() {
        std::uint32_t nanos = 0;
        int count = 0;
        // The digits past the ninth are still consumed, or they would be taken for the start of
        // the offset.
        for (; !at_end() && peek() >= '0' && peek() <= '9'; ++pos_, ++count)
            if (count < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(peek() - '0');
        if (count == 0) return std::unexpected(fault("a digit of the fraction"));
        // Scales short fractions up to nanoseconds: ".5" reads 5 with a count of 1, and eight more
        // steps make it 500,000,000.
        for (; count < 9; ++count)
            nanos *= 10;
        return nanos;
    }

    // Describes the failure at the current position, so it has to be called before the cursor
    // moves on.
    TimeParseError fault(const char* what) const {
        if (at_end()) return TimeParseError(TimeKind::PrematureEnd, what);
        return TimeParseError(TimeKind::UnexpectedCharacter, what, std::string(1, peek()));
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// The values as written, in local time; `offset_seconds` is positive east of UTC and stays 0 for
// `Z`.
struct Fields {
    detail::CivilDate date{};
    unsigned hour = 0, minute = 0, second = 0;
    std::uint32_t nanos = 0;
    std::int64_t offset_seconds = 0;
};

struct NumberField {
    int width;
    const char* what;
};

// Numbers of fixed widths joined by `separator`: "2025-03-13", "10:00:00", "02:00".
template <std::size_t N>
std::expected<std::array<unsigned, N>, TimeParseError> joined_numbers(Scanner& in, char separator,
                                                                      const std::array<NumberField, N>& fields) {
    // Both `expect` and the error text need strings, so the separator is kept bare for matching
    // and in backquotes for the message.
    const std::string separator_text(1, separator);
    const std::string separator_name = "`" + separator_text + "`";
    std::array<unsigned, N> values{};
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0)
            if (auto sep = in.expect(separator_text, separator_name.c_str()); !sep) return std::unexpected(sep.error());
        auto value = in.digits(fields[i].width, fields[i].what);
        if (!value) return std::unexpected(value.error());
        values[i] = *value;
    }
    return values;
}

std::expected<void, TimeParseError> out_of_range(const char* field) {
    return std::unexpected(TimeParseError(TimeKind::OutOfRange, field));
}

std::expected<void, TimeParseError> parse_date(Scanner& in, Fields& f) {
    auto date =
        joined_numbers<3>(in, '-', {{{4, "a four-digit year"}, {2, "a two-digit month"}, {2, "a two-digit day"}}});
    if (!date) return std::unexpected(date.error());
    const auto [year, month, day] = *date;
    // Must precede the day check, because `days_in_month` indexes a table by month.
    if (month < 1 || month > 12) return out_of_range("month");
    if (day < 1 || day > detail::days_in_month(year, month)) return out_of_range("day");
    f.date = {year, month, day};
    return {};
}

std::expected<void, TimeParseError> parse_time(Scanner& in, Fields& f) {
    auto time =
        joined_numbers<3>(in, ':', {{{2, "a two-digit hour"}, {2, "two-digit minutes"}, {2, "two-digit seconds"}}});
    if (!time) return std::unexpected(time.error());
    const auto [hour, minute, second] = *time;
    if (hour > 23) return out_of_range("hour");
    if (minute > 59) return out_of_range("minute");
    // 60 is let through for leap seconds, at any hour and minute.
    if (second > 60) return out_of_range("second");
    f.hour = hour, f.minute = minute, f.second = second;
    if (!in.eat_any(".")) return {};
    auto nanos = in.fraction();
    if (!nanos) return std::unexpected(nanos.error());
    f.nanos = *nanos;
    return {};
}

std::expected<void, TimeParseError> parse_offset(Scanner& in, Fields& f) {
    // Tested first so that a timestamp without an offset gets its own error kind and not a general
    // premature end.
    if (in.at_end()) return std::unexpected(TimeParseError(TimeKind::MissingOffset, {}));
    if (in.eat_any("Zz")) return {};
    // The sign is looked at before `expect` consumes it.
    const bool negative = in.peek() == '-';
    if (auto sign = in.expect("+-", "a UTC offset (`Z`, `+hh:mm` or `-hh:mm`)"); !sign) return sign;
    auto offset = joined_numbers<2>(in, ':', {{{2, "two-digit offset hours"}, {2, "two-digit offset minutes"}}});
    if (!offset) return std::unexpected(offset.error());
    const auto [hours, minutes] = *offset;
    if (hours > 23) return out_of_range("offset hour");
    if (minutes > 59) return out_of_range("offset minute");
    // The cast comes before the sign is applied, since the sum is unsigned and would wrap when
    // negated: "-02:30" gives -9000.
    f.offset_seconds = (negative ? -1 : 1) * static_cast<std::int64_t>(hours * 3600 + minutes * 60);
    return {};
}

// RFC 9557 suffixes such as "[Europe/Paris]" or "[!u-ca=iso8601]".
std::expected<void, TimeParseError> skip_annotations(Scanner& in) {
    while (in.eat_any("[")) {
        // The remaining length is compared after the loop to refuse an empty "[]".
        const std::size_t length = in.rest().size();
        // Accepts printable ASCII except space and brackets, so annotations cannot nest. Their
        // content has no effect on the result.
        while (!in.at_end() && in.peek() > ' ' && in.peek() < 0x7f && in.peek() != '[' && in.peek() != ']')
            in.advance();
        if (in.rest().size() == length) return std::unexpected(in.fault("an annotation"));
        if (auto close = in.expect("]", "`]`"); !close) return close;
    }
    return {};
}

} // namespace

std::expected<Instant, TimeParseError> parse_rfc3339(std::string_view text) {
    Scanner in(text);
    Fields f;
    if (auto date = parse_date(in, f); !date) return std::unexpected(date.error());
    if (auto sep = in.expect("Tt ", "`T` between date and time"); !sep) return std::unexpected(sep.error());
    if (auto time = parse_time(in, f); !time) return std::unexpected(time.error());
    if (auto offset = parse_offset(in, f); !offset) return std::unexpected(offset.error());
    if (auto annotations = skip_annotations(in); !annotations) return std::unexpected(annotations.error());
    // Whatever is left, even a trailing space, makes the whole text invalid.
    if (!in.at_end()) return std::unexpected(TimeParseError(TimeKind::TrailingInput, std::string(in.rest())));
    // A second of 60 needs no special case: 23:59:60 comes out equal to 00:00:00 of the next day.
    const std::int64_t local = detail::days_from_civil(f.date) * 86400 + f.hour * 3600 + f.minute * 60 + f.second;
    // Local time is ahead of UTC for positive offsets, hence the subtraction:
    // 1970-01-01T02:00:00+02:00 is 7200 - 7200 = 0.
    return Instant{local - f.offset_seconds, f.nanos};
}

} // namespace platform::time
