#include "platform/interrupt/interrupt_flag.hpp"

#include "platform/interrupt/call_stop.hpp"
#include "platform/interrupt/call_wakes.hpp"
#include "platform/interrupt/interrupt_count.hpp"
#include "platform/interrupt/interrupt_wake.hpp"

#include <atomic>

namespace platform::interrupt {
namespace {

// Lock-free, so that a signal handler may set it. Calls look at the count instead
// (interrupt_count.hpp): a flag cleared only once no call was under way stopped every call begun
// while others overlapped.
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

} // namespace

bool interrupt_requested() noexcept {
    const CallStop* const stop = current_call_stop();
    return stop != nullptr ? stop->stopped() : requested.load();
}

bool user_interrupt_requested() noexcept {
    const CallStop* const stop = current_call_stop();
    return stop != nullptr ? stop->interrupted() : requested.load();
}

void request_interrupt() noexcept {
    requested.store(true);
    const std::uint64_t now = count_interrupt();
    wake_interrupt_waiters();
    wake_calls_begun_before(now);
}

void clear_interrupt() noexcept {
    requested.store(false);
    drain_interrupt_wake();
}

} // namespace platform::interrupt
