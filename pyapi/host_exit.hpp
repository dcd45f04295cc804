#pragma once

#include "platform/interrupt/call_stop.hpp"
#include "pyapi/python.hpp"

namespace pyapi {

struct HostEnd; // one interpreter's end (host_exit.cpp)

// A host may end (`sys.exit` on its main thread) while a call of ours runs on another of its
// threads. Once the interpreter has marked itself as finalizing, a thread that takes its lock is
// ended on the spot (`pthread_exit`), an unwinding that aborts in our C++ frames; and the process's
// exit then destroys what our threads may still touch.
//
// So the library watches for the host's end with a Python `atexit` callback, which the interpreter
// runs with its lock held before it marks itself as finalizing, and which it cannot mark itself so
// while the callback runs. The callback notes the end, stops the calls under way (each its own
// stop, `platform::interrupt::CallStop`), and lets go of the lock while it waits, two seconds at
// most, for every call to return to Python: a stopped call takes the lock back meanwhile and
// raises its error on its own thread, so that a host's exit handler that joins that thread
// returns. Once the callback has returned no other thread takes the interpreter lock, as nothing
// tells before the taking whether the interpreter is finalizing: a call still out in its work then
// parks for good where it would take the lock back, its work and all it made already gone; a call begun on another thread is stopped from its start and keeps the lock it
// holds through its work, so that it returns; a record for Python's `logging` from another thread
// is dropped. The ending thread is left as it was: the host's own `atexit` handlers that run after
// ours call the library as any caller does. What our threads use process-wide is never destroyed.
// An interpreter started again in the process (`interpreter_generation`) has an end of its own,
// watched afresh; a thread of the ended one never takes the new one's lock.

// Registers the callback, once per interpreter. Needs the interpreter lock; leaves no exception
// set.
void watch_host_exit() noexcept;

// One call from Python into the library on this thread, for its whole length, begun with the
// interpreter lock held: the host's end stops it (`stop`) and waits for it to return to Python or
// to park. Begun on another thread than the ending one once the host has begun to end, it is
// stopped at once.
class CallPresence {
public:
    explicit CallPresence(platform::interrupt::CallStop& stop) noexcept;
    ~CallPresence();
    CallPresence(const CallPresence&) = delete;
    CallPresence& operator=(const CallPresence&) = delete;

private:
    platform::interrupt::CallStop& stop_;
    HostEnd* end_;
    bool held_before_;
};

} // namespace pyapi
