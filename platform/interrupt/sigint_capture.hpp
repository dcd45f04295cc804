#pragma once

#include <signal.h>

namespace platform::interrupt {

// While it lives, SIGINT requests an interruption (`request_interrupt`) instead of reaching the
// handler set before; that handler is set again when it goes. A system call the signal lands in
// fails with EINTR, as under Python's own handler; waits on other threads are woken through
// `interrupt_wake_fd()`. Made and ended on one thread, one at a time.
class SigintCapture {
public:
    SigintCapture();
    ~SigintCapture();
    SigintCapture(const SigintCapture&) = delete;
    SigintCapture& operator=(const SigintCapture&) = delete;

    // False when the handler could not be set; the earlier one then stays.
    bool active() const { return active_; }

private:
    struct sigaction previous_ {};
    bool active_ = false;
};

} // namespace platform::interrupt
