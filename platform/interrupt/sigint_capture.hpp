#pragma once

#include <signal.h>

namespace platform::interrupt {

// While it lives, SIGINT requests an interruption (`request_interrupt`) instead of reaching the
// handler set before; that handler is set again when it goes. Interrupted system calls restart:
// waits are woken through `interrupt_wake_fd()` instead. Made and ended on one thread, one at a
// time.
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
