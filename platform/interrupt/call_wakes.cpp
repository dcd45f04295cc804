#include "platform/interrupt/call_wakes.hpp"

#include <atomic>
#include <cerrno>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace platform::interrupt {

// A place on the list. Never freed, since a handler may be reading it; given back and taken again
// by later calls, so the list is as long as the most calls ever under way at once.
struct CallWake {
    std::atomic<int> fd{-1};
    std::atomic<std::uint64_t> begun_at{0};
    std::atomic<bool> taken{true};
    CallWake* next = nullptr; // set before the place is published, never changed after
};

namespace {

std::atomic<CallWake*> g_first{nullptr};
// Handlers between reading a descriptor off the list and writing to it.
std::atomic<int> g_handlers_waking{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<std::uint64_t>::is_always_lock_free &&
              std::atomic<CallWake*>::is_always_lock_free);

// A child made by fork() has none of the parent's calls, and their descriptors are the parent's
// too: a Ctrl-C in the child must not wake the parent's waits (they would find no stop and poll
// on, woken for ever). The places stay taken, as the calls that held them never give them back.
void forget_calls_in_child() {
    for (CallWake* wake = g_first.load(); wake != nullptr; wake = wake->next)
        wake->fd.store(-1);
    g_handlers_waking.store(0);
}

// Registered as the library loads, before any call can begin: a registration made at a first call
// could meet a fork from another thread half-way.
[[maybe_unused]] const bool g_forgets_calls_at_fork = ::pthread_atfork(nullptr, nullptr, &forget_calls_in_child) == 0;

CallWake* take_free_place() {
    for (CallWake* wake = g_first.load(); wake != nullptr; wake = wake->next) {
        bool taken = false;
        if (wake->taken.compare_exchange_strong(taken, true)) return wake;
    }
    auto* fresh = new (std::nothrow) CallWake;
    if (fresh == nullptr) return nullptr;
    fresh->next = g_first.load();
    while (!g_first.compare_exchange_weak(fresh->next, fresh)) {
    }
    return fresh;
}

} // namespace

CallWake* list_call_wake(int fd, std::uint64_t begun_at) noexcept {
    CallWake* wake = take_free_place();
    if (wake == nullptr) return nullptr;
    // The start before the descriptor: a handler that reads the descriptor reads this start too.
    wake->begun_at.store(begun_at);
    wake->fd.store(fd);
    return wake;
}

void unlist_call_wake(CallWake* wake) noexcept {
    if (wake == nullptr) return;
    wake->fd.store(-1);
    // A handler that read the descriptor before it was taken off writes to it within microseconds;
    // one that begins now reads -1.
    while (g_handlers_waking.load() != 0)
        ::sched_yield();
    wake->taken.store(false);
}

void wake_calls_begun_before(std::uint64_t count) noexcept {
    const int saved = errno; // a handler leaves errno as it found it
    g_handlers_waking.fetch_add(1);
    for (CallWake* wake = g_first.load(); wake != nullptr; wake = wake->next) {
        const int fd = wake->fd.load();
        if (fd < 0 || wake->begun_at.load() >= count) continue;
        const std::uint64_t one = 1;
        (void)!::write(fd, &one, sizeof one);
    }
    g_handlers_waking.fetch_sub(1);
    errno = saved;
}

} // namespace platform::interrupt
