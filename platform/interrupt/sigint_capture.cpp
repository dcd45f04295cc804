#include "platform/interrupt/sigint_capture.hpp"

#include "platform/interrupt/interrupt_flag.hpp"
#include "platform/interrupt/interrupt_wake.hpp"

namespace platform::interrupt {
namespace {

void on_sigint(int) { request_interrupt(); }

} // namespace

SigintCapture::SigintCapture() {
    (void)interrupt_wake_fd(); // made before any signal can want it
    struct sigaction ours {};
    ours.sa_handler = &on_sigint;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = 0; // as Python's own handler: a blocking call it lands in fails with EINTR
    active_ = ::sigaction(SIGINT, &ours, &previous_) == 0;
}

SigintCapture::~SigintCapture() {
    if (active_) ::sigaction(SIGINT, &previous_, nullptr);
}

} // namespace platform::interrupt
