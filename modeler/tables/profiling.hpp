#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace quarve::tables {

// Stage timings of the tables engine, reported as INFO events at `quarve::profiling` with the
// fields `stage`, `ms` (a float, fractions kept) and, for the counted shapes, `count`. Nothing
// is computed unless a subscriber listens.
using ProfilingClock = std::chrono::steady_clock;

void stage_elapsed(std::string_view stage, ProfilingClock::time_point start);
void stage_elapsed_count(std::string_view stage, ProfilingClock::time_point start, std::uint64_t count);
void stage_duration_count(std::string_view stage, ProfilingClock::duration duration, std::uint64_t count);

// Milliseconds as whole seconds plus nanoseconds, so fractions of a millisecond are kept.
double duration_milliseconds(ProfilingClock::duration duration);

} // namespace quarve::tables
