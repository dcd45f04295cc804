#include "pyapi/call_interruption.hpp"

#include "platform/interrupt/interrupt_flag.hpp"
#include "pyapi/ref.hpp"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pyapi {
namespace {

// Both are touched only with the interpreter lock held, which guards them.
int calls_under_way = 0;
PyObject* callback_failure = nullptr; // owned; the first a callback raised
// Set with `callback_failure`, for work that reads it without the lock.
std::atomic<bool> stopped_by_callback{false};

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

PyObject* take_callback_failure() {
    stopped_by_callback.store(false);
    return std::exchange(callback_failure, nullptr);
}

// Once the host has begun to end, every call is to stop, this one too.
void clear_interrupt_unless_host_ends() {
    if (!host_exiting()) platform::interrupt::clear_interrupt();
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

CallInterruption::CallInterruption() {
    watch_host_exit();
    // A stop asked outside any call has nothing left to stop.
    if (calls_under_way++ == 0) {
        clear_interrupt_unless_host_ends();
        Py_XDECREF(take_callback_failure());
    }
    if (sigint_raises_here()) capture_.emplace();
}

CallInterruption::~CallInterruption() { end(); }

void CallInterruption::end() noexcept {
    if (std::exchange(ended_, true)) return;
    capture_.reset(); // Python's handler back
    if (--calls_under_way == 0) clear_interrupt_unless_host_ends();
}

PyObject* CallInterruption::finish(PyObject* result, Sigint sigint) noexcept {
    const bool sigint_received = capture_ && capture_->active() && platform::interrupt::interrupt_requested();
    end();
    if (PyObject* failure = take_callback_failure()) {
        Py_XDECREF(result);
        PyErr_SetRaisedException(failure);
        return nullptr;
    }
    if (!sigint_received || sigint == Sigint::Reported) return result;
    return raise_sigint(result);
}

bool stop_call_on_callback_failure() noexcept {
    if (calls_under_way == 0 || PyErr_Occurred() == nullptr) return false;
    PyObject* raised = PyErr_GetRaisedException();
    if (callback_failure == nullptr) callback_failure = raised;
    else Py_DECREF(raised);
    stopped_by_callback.store(true);
    platform::interrupt::request_interrupt();
    return true;
}

bool call_stopped_by_callback() noexcept { return stopped_by_callback.load(); }

} // namespace pyapi
