#pragma once

#include "pyapi/python.hpp"

namespace pyapi {

// A host may end (`sys.exit` on its main thread) while a call of ours runs on another of its
// threads. Once the interpreter has marked itself as finalizing, a thread that takes its lock is
// ended on the spot (`pthread_exit`), an unwinding that aborts in our C++ frames; and the process's
// exit then destroys what our threads may still touch.
//
// So the library watches for the host's end with a Python `atexit` callback, which the interpreter
// runs with its lock held before it marks itself as finalizing. The callback notes the end, asks
// the calls under way to stop (`platform::interrupt`), and lets go of the lock while it waits, two
// seconds at most, for every call to return to Python or to park. From then on no thread of ours
// takes the interpreter lock (but the one that ends the host): a call parks for good where it would
// take it back, everything it made meanwhile released, and a record for Python's `logging` is
// dropped. What our threads use process-wide is never destroyed.

// Registers the callback, once per process. Needs the interpreter lock; leaves no exception set.
void watch_host_exit() noexcept;

// Whether the host has begun to end.
bool host_exiting() noexcept;

// One call from Python into the library on this thread, for its whole length, begun with the
// interpreter lock held: the host's end waits for it to return to Python or to park.
class CallPresence {
public:
    CallPresence() noexcept;
    ~CallPresence();
    CallPresence(const CallPresence&) = delete;
    CallPresence& operator=(const CallPresence&) = delete;

private:
    bool held_before_;
};

// Never returns: the thread sleeps until the process ends, touching nothing.
[[noreturn]] void park_for_good() noexcept;

} // namespace pyapi
