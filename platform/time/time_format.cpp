/*
 * Renders an Instant as UTC text in two forms that differ only in separator and suffix, both built
 * on one split into a civil date and a second of the day.
 */
#include "platform/time/time_format.hpp"

#include "platform/time/civil_time.hpp"

#include <fmt/format.h>

namespace platform::time {
namespace {

// Date and time of day in UTC, joined by `separator`.
std::string utc_text(Instant instant, char separator) {
    constexpr std::int64_t day = 86400;
    // Division truncates toward zero, so a negative remainder takes off one more day: -1 gives day
    // -1 and second 86399.
    const std::int64_t days = instant.seconds / day - (instant.seconds % day < 0 ? 1 : 0);
    const std::int64_t second_of_day = instant.seconds - days * day;
    const detail::CivilDate date = detail::civil_from_days(days);
    return fmt::format("{:0{}}-{:02}-{:02}{}{:02}:{:02}:{:02}", date.year, date.year < 0 ? 5 : 4, date.month, date.day,
                       separator, second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60);
}

} // namespace

std::string format_rfc3339_utc(Instant instant) { return utc_text(instant, 'T') + "Z"; }

std::string format_utc_timestamp(Instant instant) { return utc_text(instant, ' ') + " UTC"; }

} // namespace platform::time
