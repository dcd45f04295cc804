/*
 * Checks the conversion of RFC 3339 text to an instant, held as seconds since 1970 in UTC plus
 * nanoseconds. One table gives different spellings with the instant they must produce, and the
 * other gives faulty text with the exact message. Both call the parser directly and stop at the
 * first row with the wrong outcome.
 */
#include "platform/time/rfc3339_parser.hpp"

#include <gtest/gtest.h>

namespace platform::time {
namespace {

constexpr std::int64_t march_13_2025 = 1741824000; // 2025-03-13T00:00:00Z

TEST(Rfc3339, ParsesToTheSameInstantWhateverTheOffsetOrForm) {
    // The offset is subtracted to reach UTC: 12:00 at +02:00 is 10:00, or 36000 seconds into the
    // day, and 10:00 at +01:00 is 32400. Digits after the ninth are cut, not rounded, so
    // .1234567899 gives 123456789. Bracketed annotations do not change the instant. The leap
    // second 23:59:60 becomes the following midnight.
    const std::pair<std::string_view, Instant> cases[] = {
        {"2025-03-13T00:00:00Z", {march_13_2025, 0}},
        {"2025-03-13T10:00:00Z", {march_13_2025 + 36000, 0}},
        {"2025-03-13T12:00:00+02:00", {march_13_2025 + 36000, 0}},
        {"2025-03-13T05:30:00-04:30", {march_13_2025 + 36000, 0}},
        {"2025-03-13t10:00:00z", {march_13_2025 + 36000, 0}},
        {"2025-03-13 10:00:00-00:00", {march_13_2025 + 36000, 0}},
        {"2025-03-13T10:00:00.5Z", {march_13_2025 + 36000, 500000000}},
        {"2025-03-13T10:00:00.1234567899Z", {march_13_2025 + 36000, 123456789}},
        {"2025-03-13T10:00:00+01:00[Europe/Paris][!u-ca=iso8601]", {march_13_2025 + 32400, 0}},
        {"1970-01-01T00:00:00Z", {0, 0}},
        {"1969-12-31T23:59:59Z", {-1, 0}},
        {"0000-01-01T00:00:00Z", {-62167219200, 0}},
        {"2024-02-29T00:00:00Z", {1709164800, 0}},
        {"2016-12-31T23:59:60Z", {1483228800, 0}},
    };
    for (const auto& [text, instant] : cases) {
        auto parsed = parse_rfc3339(text);
        // Must be an ASSERT, because the next line dereferences the result.
        ASSERT_TRUE(parsed) << text << ": " << parsed.error().message();
        EXPECT_EQ(*parsed, instant) << text;
    }
}

TEST(Rfc3339, RefusesWithADescriptionOfTheFault) {
    // Days are checked against the month and the leap year, so 2023-02-29 fails although
    // 2024-02-29 parses. Second 60 is allowed for leap seconds, but 61 is not. Character faults
    // name the first character that does not fit: in "+0200" that is the "0" where the colon
    // belongs.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"2025-03-13T10:00:00", "missing UTC offset (`Z`, `+hh:mm` or `-hh:mm`)"},
        {"2025-03-13", "premature end of input, expected `T` between date and time"},
        {"", "premature end of input, expected a four-digit year"},
        {"2025-13-01T00:00:00Z", "month out of range"},
        {"2023-02-29T00:00:00Z", "day out of range"},
        {"2025-04-31T00:00:00Z", "day out of range"},
        {"2025-03-13T24:00:00Z", "hour out of range"},
        {"2025-03-13T10:60:00Z", "minute out of range"},
        {"2025-03-13T10:00:61Z", "second out of range"},
        {"2025-03-13T10:00:00+24:00", "offset hour out of range"},
        {"2025-03-13T10:00:00+0200", "unexpected character \"0\", expected `:`"},
        {"2025-3-13T10:00:00Z", "unexpected character \"-\", expected a two-digit month"},
        {"2025-03-13X10:00:00Z", "unexpected character \"X\", expected `T` between date and time"},
        {"2025-03-13T10:00:00.Z", "unexpected character \"Z\", expected a digit of the fraction"},
        {"2025-03-13T10:00:00ZZ", "trailing input \"Z\""},
        {"2025-03-13T10:00:00Z[]", "unexpected character \"]\", expected an annotation"},
        {"2025-03-13T10:00:00Z[x", "premature end of input, expected `]`"},
        {" 2025-03-13T10:00:00Z", "unexpected character \" \", expected a four-digit year"},
    };
    for (const auto& [text, message] : cases) {
        auto parsed = parse_rfc3339(text);
        ASSERT_FALSE(parsed) << text;
        EXPECT_EQ(parsed.error().message(), message) << text;
    }
}

} // namespace
} // namespace platform::time
