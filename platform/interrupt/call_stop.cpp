#include "platform/interrupt/call_stop.hpp"

#include "platform/interrupt/call_wakes.hpp"
#include "platform/interrupt/interrupt_count.hpp"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::interrupt {
namespace {

thread_local CallStop* t_call_stop = nullptr;

void wake_descriptor(int fd) noexcept {
    const std::uint64_t one = 1;
    (void)!::write(fd, &one, sizeof one);
}

} // namespace

CallStop::CallStop() noexcept : begun_at_(interrupt_count()) {}

CallStop::~CallStop() {
    unlist_call_wake(listed_.load());
    if (const int fd = wake_fd_.load(); fd >= 0) ::close(fd);
}

bool CallStop::interrupted() const noexcept { return interrupt_count() != begun_at_; }

void CallStop::request() noexcept {
    requested_.store(true);
    if (const int fd = wake_fd_.load(); fd >= 0) wake_descriptor(fd);
}

int event_fd_once(std::atomic<int>& slot, bool& made) noexcept {
    made = false;
    if (const int fd = slot.load(); fd >= 0) return fd;
    const int fresh = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fresh < 0) return -1;
    int expected = -1;
    if (!slot.compare_exchange_strong(expected, fresh)) {
        ::close(fresh);
        return expected;
    }
    made = true;
    return fresh;
}

// Made once whatever the threads that ask together. A stop asked or a Ctrl-C come while it was
// being made finds no descriptor to wake, so the maker looks at the stop once the descriptor is
// where both find it.
int CallStop::wake_fd() noexcept {
    bool made = false;
    const int fd = event_fd_once(wake_fd_, made);
    if (!made) return fd;
    listed_.store(list_call_wake(fd, begun_at_));
    if (stopped()) wake_descriptor(fd);
    return fd;
}

CallStop* current_call_stop() noexcept { return t_call_stop; }

bool call_stop_requested() noexcept { return t_call_stop != nullptr && t_call_stop->requested(); }

CallStopScope::CallStopScope(CallStop* stop) noexcept : previous_(std::exchange(t_call_stop, stop)) {}

CallStopScope::~CallStopScope() { t_call_stop = previous_; }

} // namespace platform::interrupt
