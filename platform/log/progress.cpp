/*
 * Formats progress lines in one process-wide style and sends them to the logger. The style sits
 * behind a mutex that is also held across forks.
 */
#include "platform/log/progress.hpp"

#include "platform/log/held_across_fork.hpp"
#include "platform/log/logger.hpp"

#include <fmt/format.h>
#include <mutex>

namespace platform::log {
namespace {

constinit std::mutex g_style_mutex;
[[maybe_unused]] const bool g_style_held_across_fork = hold_across_fork<g_style_mutex>();
// Read and written only under g_style_mutex.
Style g_header_style;

} // namespace

void set_progress_header_style(Style style) {
    std::lock_guard lock(g_style_mutex);
    g_header_style = std::move(style);
}

Style progress_header_style() {
    std::lock_guard lock(g_style_mutex);
    return g_header_style;
}

std::string progress_line(std::string_view verb, std::string_view details) {
    // Works on a copy, so the lock is not held while formatting.
    const Style style = progress_header_style();
    // The escape sequences stand outside the padded field and do not count towards its width:
    // "Building" gets four blanks before it.
    return fmt::format("{}{:>12}{} {}", style.start, verb, style.reset, details);
}

void log_progress(std::string_view target, std::string_view verb, std::string_view details) {
    if (!enabled(Level::Info, target)) return;
    dispatch(Level::Info, target, progress_line(verb, details));
}

} // namespace platform::log
