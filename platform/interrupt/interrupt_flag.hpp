#pragma once

namespace platform::interrupt {

// Whether the user asked the work under way to stop (Ctrl-C). Process-wide: the waits and loops
// of every thread look at it and give up as soon as they see it.
bool interrupt_requested() noexcept;

// Sets the flag and wakes every wait on `interrupt_wake_fd()`. Safe in a signal handler.
void request_interrupt() noexcept;

// Clears the flag once the work it stopped has ended.
void clear_interrupt() noexcept;

} // namespace platform::interrupt
