#pragma once

#include <cstdint>
#include <ctime>

namespace platform::zip {

// The MS-DOS date and time of an entry, two-second resolution, as one 32-bit value (date in
// the high half). Years before 1980 are clamped to 1980-01-01 00:00:00, years after 2107 to
// 2107-12-31 23:59:58, the range the format can hold.
std::uint32_t dos_datetime_from_unix(std::time_t utc_seconds);

} // namespace platform::zip
