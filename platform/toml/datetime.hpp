#pragma once

#include <optional>
#include <string>

namespace platform::toml {

struct LocalDate {
    int year = 0;
    int month = 0;
    int day = 0;

    bool operator==(const LocalDate&) const = default;
};

struct LocalTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::string fraction; // the digits after the decimal point, as written (any precision)

    bool operator==(const LocalTime&) const = default;
};

struct UtcOffset {
    bool zulu = false; // written as `Z`
    int minutes = 0;   // east of UTC

    bool operator==(const UtcOffset&) const = default;
};

// Any of the four TOML date-time forms: offset date-time, local date-time, local date, local time.
struct Datetime {
    std::optional<LocalDate> date;
    std::optional<LocalTime> time;
    std::optional<UtcOffset> offset;

    bool operator==(const Datetime&) const = default;
};

int days_in_month(int year, int month);

// RFC 3339 text with `T` between date and time, as a TOML value.
std::string to_string(const Datetime& datetime);

} // namespace platform::toml
