#include "platform/interrupt/interrupt_count.hpp"

#include <atomic>

namespace platform::interrupt {
namespace {

// Lock-free, so that a signal handler may move it.
std::atomic<std::uint64_t> g_count{0};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

} // namespace

std::uint64_t interrupt_count() noexcept { return g_count.load(); }

std::uint64_t count_interrupt() noexcept { return g_count.fetch_add(1) + 1; }

} // namespace platform::interrupt
