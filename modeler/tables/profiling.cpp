/*
 * Times stages and emits them as tracing events, checking that profiling is enabled before the
 * clock is read or a field is built. The public reporters differ in whether they take a start
 * point or a finished duration and whether they pass a count; they share one emitter.
 */
#include "modeler/tables/profiling.hpp"

#include "modeler/tables/log_targets.hpp"
#include "platform/log/tracing.hpp"

#include <optional>
#include <string>

namespace quarve::tables {
namespace {

namespace tracing = platform::tracing;

bool profiling_enabled() { return tracing::enabled(tracing::Level::Info, log_targets::profiling); }

void emit_stage(std::string_view stage, ProfilingClock::duration duration, std::optional<std::uint64_t> count) {
    tracing::Event event{tracing::Level::Info, std::string(log_targets::profiling), {}, {}};
    event.fields.push_back({"stage", std::string(stage)});
    event.fields.push_back({"ms", duration_milliseconds(duration)});
    // An absent count leaves the field out; a count of 0 is still sent.
    if (count) event.fields.push_back({"count", *count});
    tracing::emit(std::move(event));
}

} // namespace

// Splits off the whole seconds first, so the nanosecond rest stays below one second: 1.5 ms gives
// 0 s and 1500000 ns, then 0.0015 * 1000 = 1.5.
double duration_milliseconds(ProfilingClock::duration duration) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(duration - seconds);
    return (static_cast<double>(seconds.count()) + static_cast<double>(nanoseconds.count()) / 1e9) * 1000.0;
}

void stage_elapsed(std::string_view stage, ProfilingClock::time_point start) {
    if (!profiling_enabled()) return;
    emit_stage(stage, ProfilingClock::now() - start, std::nullopt);
}

void stage_elapsed_count(std::string_view stage, ProfilingClock::time_point start, std::uint64_t count) {
    if (!profiling_enabled()) return;
    emit_stage(stage, ProfilingClock::now() - start, count);
}

void stage_duration_count(std::string_view stage, ProfilingClock::duration duration, std::uint64_t count) {
    if (!profiling_enabled()) return;
    emit_stage(stage, duration, count);
}

} // namespace quarve::tables
