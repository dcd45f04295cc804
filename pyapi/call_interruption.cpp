#include "pyapi/call_interruption.hpp"

#include "platform/interrupt/interrupt_flag.hpp"
#include "pyapi/interpreter_kept.hpp"
#include "pyapi/ref.hpp"

#include <csignal>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace pyapi {
namespace {

// The calls under way in the interpreter the process runs; those of an ended one are parked for
// good. Touched only with the interpreter lock held, which guards it.
std::vector<CallInterruption*>& calls_under_way() {
    static InterpreterKept<std::vector<CallInterruption*>> calls;
    return calls.current_or_make();
}

// Python runs its signal handlers on the thread that started the interpreter, the process's
// first thread in every program we serve. Asked of the system, not of `threading`: importing that
// module (and `signal`) on every call would cost more than the work of a quick call. A program
// that starts Python elsewhere keeps Python's own handling.
bool on_main_thread() {
#ifdef __APPLE__
    return pthread_main_np() != 0;
#else
    return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
#endif
}

// `_signal` is built into the interpreter: importing it runs no Python code.
bool sigint_has_default_handler() {
    Ref signal = Ref::steal(PyImport_ImportModule("_signal"));
    if (!signal) return false;
    Ref handler = Ref::steal(PyObject_CallMethod(signal.get(), "getsignal", "i", SIGINT));
    Ref raising = Ref::steal(PyObject_GetAttrString(signal.get(), "default_int_handler"));
    return handler && raising && handler.get() == raising.get();
}

// Whether Ctrl-C would raise KeyboardInterrupt in this thread, as Python set it.
bool sigint_raises_here() {
    const bool raises = on_main_thread() && sigint_has_default_handler();
    PyErr_Clear(); // a failed look only means Ctrl-C is left to Python
    return raises;
}

// The exception Python's own handler makes of SIGINT, in place of `result` and of any exception
// pending; when the handler raises nothing (replaced meanwhile), `result` stands.
PyObject* raise_sigint(PyObject* result) {
    PyObject* pending = PyErr_GetRaisedException();
    PyErr_SetInterruptEx(SIGINT);
    if (PyErr_CheckSignals() < 0) {
        Py_XDECREF(pending);
        Py_XDECREF(result);
        return nullptr;
    }
    PyErr_SetRaisedException(pending);
    return result;
}

} // namespace

CallInterruption::CallInterruption() : presence_(stop_), works_for_(&stop_) {
    watch_host_exit();
    std::vector<CallInterruption*>& calls = calls_under_way();
    // Ctrl-C asked outside any call has nothing left to stop.
    if (calls.empty()) platform::interrupt::clear_interrupt();
    calls.push_back(this);
    if (sigint_raises_here()) capture_.emplace();
}

CallInterruption::~CallInterruption() {
    end();
    Py_XDECREF(failure_);
}

void CallInterruption::end() noexcept {
    if (std::exchange(ended_, true)) return;
    capture_.reset(); // Python's handler back
    std::vector<CallInterruption*>& calls = calls_under_way();
    std::erase(calls, this);
    if (calls.empty()) platform::interrupt::clear_interrupt();
}

PyObject* CallInterruption::finish(PyObject* result, Sigint sigint) noexcept {
    const bool sigint_received = capture_ && capture_->active() && platform::interrupt::user_interrupt_requested();
    end();
    if (PyObject* failure = std::exchange(failure_, nullptr)) {
        Py_XDECREF(result);
        PyErr_SetRaisedException(failure);
        return nullptr;
    }
    if (!sigint_received || sigint == Sigint::Reported) return result;
    return raise_sigint(result);
}

bool stop_call_on_callback_failure() noexcept {
    const platform::interrupt::CallStop* const stop = platform::interrupt::current_call_stop();
    if (PyErr_Occurred() == nullptr || stop == nullptr) return false;
    for (CallInterruption* call : calls_under_way()) {
        if (&call->stop_ != stop) continue;
        PyObject* raised = PyErr_GetRaisedException();
        if (call->failure_ == nullptr) call->failure_ = raised;
        else Py_DECREF(raised);
        call->stop_.request();
        return true;
    }
    return false;
}

void forget_other_threads_calls() noexcept {
    const platform::interrupt::CallStop* const own = platform::interrupt::current_call_stop();
    std::erase_if(calls_under_way(), [own](const CallInterruption* call) { return &call->stop_ != own; });
}

} // namespace pyapi
