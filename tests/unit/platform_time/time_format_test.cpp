/*
 * Checks that instants are written as UTC text in two styles, both without fractions, and that the
 * RFC 3339 style can be parsed back to the same instant.
 */
#include "platform/time/time_format.hpp"

#include "platform/time/rfc3339_parser.hpp"

#include <gtest/gtest.h>

namespace platform::time {
namespace {

TEST(TimeFormat, WritesUtcWithWholeSecondsCuttingTheFraction) {
    // The row at -1 shows that times before 1970 count backwards into the previous day.
    // 253402300799 is the last second of year 9999.
    const std::tuple<Instant, std::string_view, std::string_view> cases[] = {
        {{0, 0}, "1970-01-01T00:00:00Z", "1970-01-01 00:00:00 UTC"},
        {{0, 999999999}, "1970-01-01T00:00:00Z", "1970-01-01 00:00:00 UTC"},
        {{1741824000, 0}, "2025-03-13T00:00:00Z", "2025-03-13 00:00:00 UTC"},
        {{1709251199, 500}, "2024-02-29T23:59:59Z", "2024-02-29 23:59:59 UTC"},
        {{-1, 0}, "1969-12-31T23:59:59Z", "1969-12-31 23:59:59 UTC"},
        {{-62167219200, 0}, "0000-01-01T00:00:00Z", "0000-01-01 00:00:00 UTC"},
        {{253402300799, 0}, "9999-12-31T23:59:59Z", "9999-12-31 23:59:59 UTC"},
    };
    for (const auto& [instant, rfc3339, message_text] : cases) {
        EXPECT_EQ(format_rfc3339_utc(instant), rfc3339);
        EXPECT_EQ(format_utc_timestamp(instant), message_text);
    }
}

TEST(TimeFormat, OffsetTextIsWrittenBackInUtc) {
    EXPECT_EQ(format_rfc3339_utc(*parse_rfc3339("2025-03-13T12:00:00.75+02:00")), "2025-03-13T10:00:00Z");
    // Half past midnight at +01:00 falls in the previous UTC day, here before year 0000, so the
    // year gets a sign.
    EXPECT_EQ(format_rfc3339_utc(*parse_rfc3339("0000-01-01T00:30:00+01:00")), "-0001-12-31T23:30:00Z");
}

TEST(TimeFormat, DaysRoundTripAcrossEras) {
    // Every day over four centuries either side of the epoch, one per 37 days to keep it quick.
    for (std::int64_t day = -146097 * 5; day < 146097 * 5; day += 37) {
        // 45296 seconds is 12:34:56, so the time of day is tested too.
        const Instant instant{day * 86400 + 45296, 0};
        auto parsed = parse_rfc3339(format_rfc3339_utc(instant));
        // Earlier instants have a signed year, which the parser's four-digit year does not accept;
        // they are only formatted.
        if (instant.seconds >= -62167219200) {
            ASSERT_TRUE(parsed) << format_rfc3339_utc(instant);
            EXPECT_EQ(*parsed, instant);
        }
    }
}

} // namespace
} // namespace platform::time
