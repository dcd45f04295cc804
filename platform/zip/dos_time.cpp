#include "platform/zip/dos_time.hpp"

namespace platform::zip {

std::uint32_t dos_datetime_from_unix(std::time_t utc_seconds) {
    std::tm civil{};
    ::gmtime_r(&utc_seconds, &civil);
    const int year = civil.tm_year + 1900;
    if (year < 1980) return (1u << 5 | 1u) << 16; // 1980-01-01
    // Seven bits of year end with 2107; a later time would wrap into an early date.
    if (year > 2107) return (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);
    const std::uint32_t date = static_cast<std::uint32_t>((year - 1980) << 9 | (civil.tm_mon + 1) << 5 | civil.tm_mday);
    const std::uint32_t time = static_cast<std::uint32_t>(civil.tm_hour << 11 | civil.tm_min << 5 | civil.tm_sec / 2);
    return date << 16 | time;
}

} // namespace platform::zip
