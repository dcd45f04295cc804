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

int interrupt_wake_fd() noexcept {
    static const int made = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    wake_fd.store(made);
    return made;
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

StopWakeFds stop_wake_fds() noexcept {
    StopWakeFds watched;
    for (const int fd : {interrupt_wake_fd(), current_call_stop() != nullptr ? current_call_stop()->wake_fd() : -1})
        if (fd >= 0) watched.fds[watched.count++] = fd;
    return watched;
}

} // namespace platform::interrupt
