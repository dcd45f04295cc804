#include "platform/interrupt/interrupt_wake.hpp"

#include "platform/interrupt/call_stop.hpp"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::interrupt {
namespace {

// An event counter rather than a pipe: one descriptor, and any number of wakes never fill it.
std::atomic<int> wake_fd{-1};

} // namespace

// Made once whatever the threads that ask together; not a function's static, whose guard a child
// forked while another thread made it would wait on for ever.
int interrupt_wake_fd() noexcept {
    bool made = false;
    return event_fd_once(wake_fd, made);
}

void wake_interrupt_waiters() noexcept {
    const int fd = wake_fd.load();
    if (fd < 0) return;
    const int saved = errno; // a handler leaves errno as it found it
    const std::uint64_t one = 1;
    (void)!::write(fd, &one, sizeof one);
    errno = saved;
}

void drain_interrupt_wake() noexcept {
    const int fd = wake_fd.load();
    if (fd < 0) return;
    std::uint64_t count = 0;
    (void)!::read(fd, &count, sizeof count);
}

int stop_wake_fd() noexcept {
    CallStop* const stop = current_call_stop();
    return stop != nullptr ? stop->wake_fd() : interrupt_wake_fd();
}

} // namespace platform::interrupt
