#pragma once

#include <compare>
#include <cstdint>

namespace platform::time {

// A point in time: whole seconds since the Unix epoch (UTC) and the nanoseconds within that
// second (0 to 999,999,999).
struct Instant {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;

    // The system clock's current time.
    static Instant now();

    friend auto operator<=>(const Instant&, const Instant&) = default;
};

} // namespace platform::time
