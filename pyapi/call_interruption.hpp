#pragma once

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
// set. An exception a callback raised (`stop_call_on_callback_failure`) stops the work too, and is
// what the call raises; so does the host's end (host_exit.hpp), after which the call never returns.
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
    void end() noexcept;

    CallPresence presence_;
    std::optional<platform::interrupt::SigintCapture> capture_;
    bool ended_ = false;
};

// The whole of a call, guarded (`guarded`) and interruptible.
template <class F>
PyObject* interruptible(CallInterruption::Sigint sigint, F&& body) noexcept {
    CallInterruption interruption;
    return interruption.finish(guarded(std::forward<F>(body)), sigint);
}

// For a callback into Python that raised, with the interpreter lock held: the exception is taken
// off and kept for the call under way to raise (the first one, when several did), and the work is
// told to stop; true then. A Python caller's own code that raises ends what it was doing, a
// KeyboardInterrupt or SystemExit above all, and so it ends the call. One raised outside any call
// stays raised (false).
bool stop_call_on_callback_failure() noexcept;

// Whether the work under way was told to stop by a callback's exception, which the call raises in
// place of whatever the work reports. Safe without the interpreter lock.
bool call_stopped_by_callback() noexcept;

} // namespace pyapi
