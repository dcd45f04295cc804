#pragma once

#include "platform/log/level.hpp"

#include <cstdint>
#include <fmt/format.h>
#include <memory>
#include <string_view>
#include <utility>

namespace platform::log {

struct Record {
    Level level;
    std::string_view target; // a module path such as "bundra_core::auth"
    std::string_view message;
};

// Where records go: the command-line logger, the Python logging bridge, a test capture.
class Logger {
public:
    virtual ~Logger() = default;
    virtual bool enabled(Level level, std::string_view target) const = 0;
    virtual void log(const Record& record) = 0;
};

// Where a thread's records go instead of the logger while it holds them back (record_hold.hpp).
class RecordKeeper {
public:
    virtual void keep(Level level, std::string_view target, std::string_view message) = 0;
    // A hold of the held records numbered `held` begins within this one.
    virtual void hold_began(std::uint64_t held) = 0;
    // The held records numbered `held` are written through this one, up to `batch_ended`.
    virtual void batch_began(std::uint64_t held) = 0;
    virtual void batch_ended() = 0;

protected:
    ~RecordKeeper() = default;
};

// Sends this thread's records to `keeper` rather than the logger (nullptr: to the logger again);
// returns the keeper it replaces.
RecordKeeper* keep_thread_records(RecordKeeper* keeper);
// Where this thread's records go instead of the logger, or nullptr.
RecordKeeper* thread_record_keeper();

// Installs the process-wide logger; the first installation wins and later ones return false.
bool set_logger(std::shared_ptr<Logger> logger);
bool has_logger();
void set_max_level(LevelFilter filter);
LevelFilter max_level();

// Whether a record would be written; checked before any message is formatted.
bool enabled(Level level, std::string_view target);
void dispatch(Level level, std::string_view target, std::string_view message);

template <class... Args>
void log(Level level, std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    if (!enabled(level, target)) return;
    const std::string message = fmt::format(format, std::forward<Args>(args)...);
    dispatch(level, target, message);
}

template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    log(Level::Error, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    log(Level::Warn, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    log(Level::Info, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    log(Level::Debug, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void trace(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    log(Level::Trace, target, format, std::forward<Args>(args)...);
}

// Tests only: swaps the installed logger and maximum level for the life of the guard.
class ScopedLoggerForTesting {
public:
    ScopedLoggerForTesting(std::shared_ptr<Logger> logger, LevelFilter filter);
    ~ScopedLoggerForTesting();
    ScopedLoggerForTesting(const ScopedLoggerForTesting&) = delete;
    ScopedLoggerForTesting& operator=(const ScopedLoggerForTesting&) = delete;

private:
    std::shared_ptr<Logger> previous_;
    LevelFilter previous_filter_;
};

} // namespace platform::log
