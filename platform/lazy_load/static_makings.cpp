#include "platform/lazy_load/static_makings.hpp"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform::lazy_load {
namespace {

// Constant-initialised only: a making may begin while the module's own globals are being made.
constinit std::atomic<int> g_under_way{0};
constinit std::atomic<bool> g_fork_waiting{false};
// A making within a making (a static whose value needs another) never waits for the fork: the
// fork waits for the outer one.
constinit thread_local int t_depth = 0;

constexpr auto kPause = std::chrono::microseconds(200);
constexpr auto kForkWaitsAtMost = std::chrono::seconds(1);

} // namespace

void static_making_begins() noexcept {
    if (t_depth++ > 0) {
        g_under_way.fetch_add(1);
        return;
    }
    for (;;) {
        while (g_fork_waiting.load()) std::this_thread::sleep_for(kPause);
        g_under_way.fetch_add(1);
        // Counted before looking again, as the fork marks itself before counting: one of the two
        // sees the other.
        if (!g_fork_waiting.load()) return;
        g_under_way.fetch_sub(1);
    }
}

void static_making_ends() noexcept {
    --t_depth;
    g_under_way.fetch_sub(1);
}

void wait_for_static_makings_before_fork() noexcept {
    g_fork_waiting.store(true);
    const auto deadline = std::chrono::steady_clock::now() + kForkWaitsAtMost;
    while (g_under_way.load() > t_depth && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kPause);
}

void let_static_makings_go_on_after_fork(bool in_child) noexcept {
    // The child has only the forking thread: the makings of the parent's others are not its own.
    if (in_child) g_under_way.store(t_depth);
    g_fork_waiting.store(false);
}

} // namespace platform::lazy_load
