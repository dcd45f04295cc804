/*
 * Holds one process-wide subscriber behind a mutex and passes events to it. Callers copy the
 * shared pointer under the lock and use the copy after releasing it, so the subscriber stays alive
 * during the call and may emit events itself.
 */
#include "platform/log/tracing.hpp"

#include "platform/log/held_across_fork.hpp"

#include <mutex>
#include <utility>

namespace platform::tracing {
namespace {

constinit std::mutex g_mutex;
[[maybe_unused]] const bool g_tracing_held_across_fork = log::hold_across_fork<g_mutex>();
std::shared_ptr<Subscriber> g_subscriber;

std::shared_ptr<Subscriber> current() {
    std::lock_guard lock(g_mutex);
    return g_subscriber;
}

} // namespace

bool enabled(Level level, std::string_view target) {
    const auto subscriber = current();
    return subscriber && subscriber->enabled(level, target);
}

void emit(Event event) {
    const auto subscriber = current();
    if (subscriber && subscriber->enabled(event.level, event.target)) subscriber->event(event);
}

ScopedSubscriber::ScopedSubscriber(std::shared_ptr<Subscriber> subscriber) {
    std::lock_guard lock(g_mutex);
    // The destructor puts the replaced subscriber back, so nested guards must end in reverse
    // order.
    previous_ = std::exchange(g_subscriber, std::move(subscriber));
}

ScopedSubscriber::~ScopedSubscriber() {
    std::lock_guard lock(g_mutex);
    g_subscriber = std::move(previous_);
}

} // namespace platform::tracing
