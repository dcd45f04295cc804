#pragma once

#include <cstdint>

namespace platform::interrupt {

// The wake descriptors of the calls under way, where Ctrl-C's handler finds them: it wakes the
// waits of every call begun before it and of no call begun after, so a call that starts once the
// host has caught KeyboardInterrupt and carried on never finds its waits woken. The list takes no
// lock, so that a signal handler may walk it.
struct CallWake;

// Lists `fd`, the wake descriptor of a call begun when `interrupt_count()` was `begun_at`. Null
// when no room could be made: the call's waits then only time out.
CallWake* list_call_wake(int fd, std::uint64_t begun_at) noexcept;

// Takes it off the list; once this returns, no handler writes to its descriptor any more, which
// may then be closed.
void unlist_call_wake(CallWake* wake) noexcept;

// Wakes every listed call begun before Ctrl-C came for the `count`th time. Safe in a signal
// handler.
void wake_calls_begun_before(std::uint64_t count) noexcept;

} // namespace platform::interrupt
