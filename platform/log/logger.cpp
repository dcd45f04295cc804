#include "platform/log/logger.hpp"

#include "platform/log/held_across_fork.hpp"
#include "platform/url/redact.hpp"

#include <atomic>
#include <mutex>

namespace platform::log {
namespace {

// Constant-initialised, with a destructor that does nothing: a thread may still log while the
// process exits.
constinit std::mutex g_installed_mutex;
[[maybe_unused]] const bool g_installed_held_across_fork = hold_across_fork<g_installed_mutex>();

struct Installed {
    std::shared_ptr<Logger> logger;
};

// Never destroyed: threads that outlive their call (a host that ends while one runs) may still
// write records while the process exits.
Installed& installed() {
    static Installed* const state = new Installed;
    return *state;
}

std::atomic<LevelFilter> g_max_level{LevelFilter::Off};

thread_local RecordKeeper* t_keeper = nullptr;

std::shared_ptr<Logger> current() {
    std::lock_guard lock(g_installed_mutex);
    return installed().logger;
}

} // namespace

bool set_logger(std::shared_ptr<Logger> logger) {
    std::lock_guard lock(g_installed_mutex);
    if (installed().logger) return false;
    installed().logger = std::move(logger);
    return true;
}

bool has_logger() { return current() != nullptr; }

void set_max_level(LevelFilter filter) { g_max_level.store(filter); }

LevelFilter max_level() { return g_max_level.load(); }

bool enabled(Level level, std::string_view target) {
    if (!passes(level, max_level())) return false;
    const auto logger = current();
    return logger && logger->enabled(level, target);
}

RecordKeeper* keep_thread_records(RecordKeeper* keeper) { return std::exchange(t_keeper, keeper); }

RecordKeeper* thread_record_keeper() { return t_keeper; }

// Every record passes here, whoever formatted it, so no sink can show a URL's user information.
void dispatch(Level level, std::string_view target, std::string_view message) {
    if (t_keeper) return t_keeper->keep(level, target, message);
    const auto logger = current();
    if (!logger) return;
    const std::string shown = url::redact_userinfo_in_text(message);
    logger->log(Record{level, target, shown});
}

ScopedLoggerForTesting::ScopedLoggerForTesting(std::shared_ptr<Logger> logger, LevelFilter filter)
    : previous_filter_(max_level()) {
    std::lock_guard lock(g_installed_mutex);
    previous_ = std::exchange(installed().logger, std::move(logger));
    set_max_level(filter);
}

ScopedLoggerForTesting::~ScopedLoggerForTesting() {
    std::lock_guard lock(g_installed_mutex);
    installed().logger = std::move(previous_);
    set_max_level(previous_filter_);
}

} // namespace platform::log
