/*
 * Reads the system clock as whole seconds plus nanoseconds; rounding down keeps the nanoseconds
 * from going negative for times before the epoch.
 */
#include "platform/time/instant.hpp"

#include <chrono>

namespace platform::time {

Instant Instant::now() {
    namespace chrono = std::chrono;
    const auto since_epoch = chrono::system_clock::now().time_since_epoch();
    const auto whole = chrono::floor<chrono::seconds>(since_epoch);
    const auto fraction = chrono::duration_cast<chrono::nanoseconds>(since_epoch - whole);
    return {whole.count(), static_cast<std::uint32_t>(fraction.count())};
}

} // namespace platform::time
