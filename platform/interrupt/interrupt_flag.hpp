#pragma once

namespace platform::interrupt {

// Whether the work of this thread is to stop: the call this thread works for was stopped
// (call_stop.hpp: a Ctrl-C since it began, or a stop of its own), or, on a thread that works for
// no call, the process-wide flag is up. The waits and loops of every thread look at it and give
// up as soon as they see it.
bool interrupt_requested() noexcept;

// Whether the user asked (Ctrl-C) for the work of this thread to stop: since its call began, or,
// on a thread that works for no call, since the flag was last cleared.
bool user_interrupt_requested() noexcept;

// Stops every call under way (not those begun later), raises the process-wide flag and wakes
// every wait on `interrupt_wake_fd()` or on a stopped call's descriptor. Safe in a signal handler.
void request_interrupt() noexcept;

// Clears the process-wide flag once the work it stopped has ended.
void clear_interrupt() noexcept;

} // namespace platform::interrupt
