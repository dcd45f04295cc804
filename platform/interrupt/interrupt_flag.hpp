#pragma once

namespace platform::interrupt {

// Whether the work of this thread is to stop: the user asked every work under way to stop
// (Ctrl-C), or the call this thread works for was stopped on its own (call_stop.hpp). The waits
// and loops of every thread look at it and give up as soon as they see it.
bool interrupt_requested() noexcept;

// Whether the user asked (Ctrl-C): the process-wide flag alone.
bool user_interrupt_requested() noexcept;

// Sets the process-wide flag and wakes every wait on `interrupt_wake_fd()`. Safe in a signal
// handler.
void request_interrupt() noexcept;

// Clears the flag once the work it stopped has ended.
void clear_interrupt() noexcept;

} // namespace platform::interrupt
