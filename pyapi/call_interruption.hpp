#pragma once

#include "platform/interrupt/call_stop.hpp"
#include "platform/interrupt/sigint_capture.hpp"
#include "pyapi/guard.hpp"
#include "pyapi/host_exit.hpp"
#include "pyapi/python.hpp"

#include <optional>
#include <utility>

namespace pyapi {

// One call from Python into the library, begun and finished with the interpreter lock held.
// The work runs without the lock, where Python's own SIGINT handler only marks the signal for
// the interpreter to act on once the call has returned. For the call's length Ctrl-C sets the
// library's own flag instead (`platform::interrupt`), which every wait and loop of the work looks
// at, and the call then ends as Python's handler would have ended it: with KeyboardInterrupt.
// Only on the main thread (the one Python runs its handlers on) and only while SIGINT has
// Python's default handler: a handler of the program's own, or SIGINT ignored, works as it was
// set. Ctrl-C stops every call; what concerns one call alone stops that call alone, through its
// own stop (`platform::interrupt::CallStop`), which the threads it starts carry: an exception a
// callback raised for it (`stop_call_on_callback_failure`), which is then what the call raises,
// and the host's end (host_exit.hpp).
class CallInterruption {
public:
    // Whether the call reports Ctrl-C itself (the command line's exit code) or raises it.
    enum class Sigint { Raised, Reported };

    CallInterruption();
    ~CallInterruption();
    CallInterruption(const CallInterruption&) = delete;
    CallInterruption& operator=(const CallInterruption&) = delete;

    // The call's end: `result` (an exception set when null) when nothing stopped the work;
    // otherwise null with the exception the stop stands for, whatever the work returned.
    PyObject* finish(PyObject* result, Sigint sigint) noexcept;

private:
    friend bool stop_call_on_callback_failure() noexcept;
    friend void forget_other_threads_calls() noexcept;

    void end() noexcept;

    platform::interrupt::CallStop stop_;
    CallPresence presence_;
    platform::interrupt::CallStopScope works_for_;
    std::optional<platform::interrupt::SigintCapture> capture_;
    PyObject* failure_ = nullptr; // owned; the first exception a callback raised for this call
    bool ended_ = false;
};

// The whole of a call, guarded (`guarded`) and interruptible.
template <class F>
PyObject* interruptible(CallInterruption::Sigint sigint, F&& body) noexcept {
    if (in_subinterpreter()) return refuse_call_in_subinterpreter(); // before it keeps anything
    CallInterruption interruption;
    return interruption.finish(guarded(std::forward<F>(body)), sigint);
}

// For a callback into Python that raised, with the interpreter lock held: the exception is taken
// off and kept for the call the callback was made for (the one this thread works for) to raise,
// the first one when several did, and that call alone is told to stop; true then. A Python
// caller's own code that raises ends what it was doing, a KeyboardInterrupt or SystemExit above
// all, and so it ends the call. One raised on a thread that works for no call of ours stays
// raised (false).
bool stop_call_on_callback_failure() noexcept;

// In a child made by fork(), with the interpreter lock held: the calls of the parent's other
// threads are not the child's (their memory is the child's to reuse), so only the forking
// thread's own call stays listed.
void forget_other_threads_calls() noexcept;

} // namespace pyapi
