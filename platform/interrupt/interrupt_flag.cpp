#include "platform/interrupt/interrupt_flag.hpp"

#include "platform/interrupt/call_stop.hpp"
#include "platform/interrupt/interrupt_wake.hpp"

#include <atomic>

namespace platform::interrupt {
namespace {

// Lock-free, so that a signal handler may set it.
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

} // namespace

bool interrupt_requested() noexcept { return requested.load() || call_stop_requested(); }

bool user_interrupt_requested() noexcept { return requested.load(); }

void request_interrupt() noexcept {
    requested.store(true);
    wake_interrupt_waiters();
}

void clear_interrupt() noexcept {
    requested.store(false);
    drain_interrupt_wake();
}

} // namespace platform::interrupt
