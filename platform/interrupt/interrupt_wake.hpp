#pragma once

namespace platform::interrupt {

// A descriptor that turns readable when an interruption is requested and stays readable until
// it is cleared, so that one signal wakes any number of waits (`poll`, `curl_multi_poll`) on any
// thread. Made at the first call; -1 when it could not be made (waits then only time out).
int interrupt_wake_fd() noexcept;

// Makes the descriptor readable, when it exists. Safe in a signal handler.
void wake_interrupt_waiters() noexcept;

// Makes it unreadable again.
void drain_interrupt_wake() noexcept;

// What a wait of this thread watches beside its own descriptors: the descriptor of the call the
// thread works for (which Ctrl-C wakes too), else Ctrl-C's; -1 when it could not be made. Not
// Ctrl-C's beside the call's: it stays readable until no call is under way, and would wake the
// waits of a call begun after it for nothing, again and again.
int stop_wake_fd() noexcept;

} // namespace platform::interrupt
