#include "pyapi/host_exit.hpp"

#include "platform/interrupt/interrupt_flag.hpp"
#include "pyapi/guard.hpp"
#include "pyapi/ref.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <utility>

namespace pyapi {
namespace {

// How long the host's end waits for the calls under way to stop; they stop within milliseconds
// when asked, so this bounds only a call stuck where it cannot look.
constexpr std::chrono::seconds kStopWait{2};

struct HostEnd {
    std::mutex mutex;
    std::condition_variable calls_gone;
    bool ending = false;
    std::thread::id ending_thread;
    // Threads in a call of ours, or between being let take the interpreter lock and letting it go.
    int present = 0;
};

// Never destroyed: threads of ours may still use it while the process exits.
HostEnd& host_end() {
    static HostEnd* const state = new HostEnd;
    return *state;
}

// This thread's nesting of calls and takings of the lock, and whether by our own account it holds
// the interpreter lock (the stable ABI has no way to ask).
thread_local int t_presence = 0;
thread_local bool t_holds_gil = false;

// With the mutex held: whether this thread may take the lock, counted as present when so.
bool let_in(HostEnd& end) {
    if (end.ending && end.ending_thread != std::this_thread::get_id()) return false;
    if (t_presence++ == 0) ++end.present;
    return true;
}

bool let_in() {
    HostEnd& end = host_end();
    const std::lock_guard lock(end.mutex);
    return let_in(end);
}

void leave_presence() {
    HostEnd& end = host_end();
    const std::lock_guard lock(end.mutex);
    if (--t_presence > 0) return;
    --end.present;
    if (end.ending) end.calls_gone.notify_all();
}

// Waits with the interpreter lock let go until no other thread is present or the time is up. A
// call may begin meanwhile (holding the lock, as every call begins), so the count is looked at
// again once the lock is back.
void wait_for_calls(HostEnd& end) {
    const auto deadline = std::chrono::steady_clock::now() + kStopWait;
    const int own = t_presence > 0 ? 1 : 0;
    const auto gone = [&] { return end.present <= own; };
    for (;;) {
        PyThreadState* state = PyEval_SaveThread();
        bool in_time = false;
        {
            std::unique_lock lock(end.mutex);
            in_time = end.calls_gone.wait_until(lock, deadline, gone);
        }
        PyEval_RestoreThread(state);
        const std::lock_guard lock(end.mutex);
        if (!in_time || gone()) return;
    }
}

PyObject* stop_calls_under_way(PyObject*, PyObject*) noexcept {
    HostEnd& end = host_end();
    {
        const std::lock_guard lock(end.mutex);
        end.ending = true;
        end.ending_thread = std::this_thread::get_id();
    }
    platform::interrupt::request_interrupt();
    wait_for_calls(end);
    Py_RETURN_NONE;
}

PyMethodDef stop_calls_method = {"stop_calls_under_way", &stop_calls_under_way, METH_NOARGS,
                                 "Asks the calls under way to stop and waits for them; run at exit."};

} // namespace

void watch_host_exit() noexcept {
    static bool watching = false; // guarded by the interpreter lock
    if (std::exchange(watching, true)) return;
    PyObject* pending = PyErr_GetRaisedException();
    Ref atexit = Ref::steal(PyImport_ImportModule("atexit"));
    Ref callback = Ref::steal(PyCFunction_New(&stop_calls_method, nullptr));
    if (atexit && callback) Ref::steal(PyObject_CallMethod(atexit.get(), "register", "O", callback.get()));
    PyErr_Clear(); // without the callback the host ends as it would have
    PyErr_SetRaisedException(pending);
}

bool host_exiting() noexcept {
    HostEnd& end = host_end();
    const std::lock_guard lock(end.mutex);
    return end.ending;
}

CallPresence::CallPresence() noexcept : held_before_(std::exchange(t_holds_gil, true)) {
    HostEnd& end = host_end();
    const std::lock_guard lock(end.mutex);
    if (t_presence++ == 0) ++end.present;
}

CallPresence::~CallPresence() {
    t_holds_gil = held_before_;
    leave_presence();
}

void park_for_good() noexcept {
    {
        HostEnd& end = host_end();
        const std::lock_guard lock(end.mutex);
        if (std::exchange(t_presence, 0) > 0) --end.present;
        end.calls_gone.notify_all();
    }
    for (;;) ::pause();
}

ReleaseGil::ReleaseGil() noexcept : state_(PyEval_SaveThread()), held_before_(std::exchange(t_holds_gil, false)) {}

ReleaseGil::~ReleaseGil() {
    if (!let_in()) park_for_good();
    PyEval_RestoreThread(state_);
    t_holds_gil = held_before_;
    leave_presence();
}

GilUnlessHostEnds::GilUnlessHostEnds() noexcept : held_before_(t_holds_gil) {
    if (!held_before_) {
        if (!let_in()) return;
        counted_ = true;
    }
    state_ = PyGILState_Ensure();
    held_ = true;
    t_holds_gil = true;
}

GilUnlessHostEnds::~GilUnlessHostEnds() {
    if (!held_) return;
    t_holds_gil = held_before_;
    PyGILState_Release(state_);
    if (counted_) leave_presence();
}

AcquireGil::AcquireGil() noexcept {
    if (!taken_.held()) park_for_good();
}

} // namespace pyapi
