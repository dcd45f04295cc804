#pragma once

#include <cstdint>

namespace platform::interrupt {

// How many times Ctrl-C came since the process started. A call's stop compares it with the count
// it began at (call_stop.hpp); Ctrl-C's handler moves it (interrupt_flag.hpp).
std::uint64_t interrupt_count() noexcept;

// Counts one more Ctrl-C and returns the new count. Safe in a signal handler.
std::uint64_t count_interrupt() noexcept;

} // namespace platform::interrupt
