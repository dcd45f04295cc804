/*
 * Gives the length of a month and writes a date-time as TOML text, emitting only the parts that
 * are present.
 */
#include "platform/toml/datetime.hpp"

#include <cstdlib>
#include <fmt/format.h>

namespace platform::toml {

// `month` must be 1 to 12, since it indexes the table unchecked.
int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && leap) return 29;
    return days[month - 1];
}

std::string to_string(const Datetime& datetime) {
    std::string out;
    if (const auto& d = datetime.date) out += fmt::format("{:04}-{:02}-{:02}", d->year, d->month, d->day);
    if (const auto& t = datetime.time) {
        if (datetime.date) out += 'T';
        out += fmt::format("{:02}:{:02}:{:02}", t->hour, t->minute, t->second);
        if (!t->fraction.empty()) out += "." + t->fraction;
    }
    if (const auto& o = datetime.offset) {
        if (o->zulu) {
            out += 'Z';
        } else {
            // The sign is written apart from the digits, so -30 gives -00:30; dividing the signed
            // value would lose the minus in a zero hour.
            const int minutes = std::abs(o->minutes);
            out += fmt::format("{}{:02}:{:02}", o->minutes < 0 ? '-' : '+', minutes / 60, minutes % 60);
        }
    }
    return out;
}

} // namespace platform::toml
