#include "pyapi/host_exit.hpp"

#include "pyapi/guard.hpp"
#include "pyapi/interpreter_generation.hpp"
#include "pyapi/ref.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pyapi {

struct HostEnd {
    explicit HostEnd(unsigned of) : generation(of) {}

    const unsigned generation;
    std::mutex mutex;
    std::condition_variable calls_gone;
    bool ending = false;
    std::thread::id ending_thread;
    // Threads in a call of ours, or between being let take the interpreter lock and letting it go.
    int present = 0;
    // The calls under way, which the end stops.
    std::vector<platform::interrupt::CallStop*> calls;
    bool watched = false; // guarded by the interpreter lock
};

namespace {

// How long the host's end waits for the calls under way to stop; they stop within milliseconds
// when asked, so this bounds only a call stuck where it cannot look.
constexpr std::chrono::seconds kStopWait{2};

// The end of the interpreter the process runs. Never destroyed, that of an ended interpreter
// neither: threads of ours may still use it while they park or the process exits.
std::atomic<HostEnd*> current_end{nullptr};

HostEnd& host_end() {
    const unsigned generation = interpreter_generation();
    HostEnd* end = current_end.load();
    if (end != nullptr && end->generation == generation) return *end;
    auto* fresh = new HostEnd(generation);
    if (current_end.compare_exchange_strong(end, fresh)) return *fresh;
    delete fresh; // another thread made it first
    return *end;
}

// This thread's nesting of calls and takings of the lock, the end they count in, and whether by
// our own account it holds the interpreter lock (the stable ABI has no way to ask).
thread_local int t_presence = 0;
thread_local HostEnd* t_end = nullptr;
thread_local bool t_holds_gil = false;

// The end a thread's taking of the lock belongs to: that of its call, else the interpreter's.
HostEnd& this_thread_end() { return t_presence > 0 ? *t_end : host_end(); }

// With the mutex held.
void count_presence(HostEnd& end) {
    if (t_presence++ > 0) return;
    t_end = &end;
    ++end.present;
}

// With the mutex held: whether this thread may take the lock of `end`'s interpreter, counted as
// present when so. Never the lock of an interpreter that is no more.
bool let_in(HostEnd& end) {
    if (&end != &host_end()) return false;
    if (end.ending && end.ending_thread != std::this_thread::get_id()) return false;
    count_presence(end);
    return true;
}

bool let_in_locked(HostEnd& end) {
    const std::lock_guard lock(end.mutex);
    return let_in(end);
}

void leave_presence() {
    HostEnd& end = *t_end;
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
        for (platform::interrupt::CallStop* call : end.calls)
            call->request();
    }
    wait_for_calls(end);
    Py_RETURN_NONE;
}

// A child made by fork() has only the thread that forked: the parent's other threads, their calls
// (whose stops it must never touch: their memory is the child's to reuse) and a mutex or list one
// of them held or was changing are not its own. They are made anew in place, the old ones left as
// they were, so that the forking thread's own call, when it forked from one, goes on.
void forget_other_threads_in_child() {
    HostEnd* const end = current_end.load();
    if (end == nullptr) return;
    new (&end->mutex) std::mutex;
    new (&end->calls_gone) std::condition_variable;
    new (&end->calls) std::vector<platform::interrupt::CallStop*>;
    end->present = t_presence > 0 && t_end == end ? 1 : 0;
}

PyMethodDef stop_calls_method = {"stop_calls_under_way", &stop_calls_under_way, METH_NOARGS,
                                 "Asks the calls under way to stop and waits for them; run at exit."};

} // namespace

void watch_host_exit() noexcept {
    if (std::exchange(host_end().watched, true)) return;
    static std::once_flag at_fork;
    std::call_once(at_fork, [] { ::pthread_atfork(nullptr, nullptr, &forget_other_threads_in_child); });
    PyObject* pending = PyErr_GetRaisedException();
    Ref atexit = Ref::steal(PyImport_ImportModule("atexit"));
    Ref callback = Ref::steal(PyCFunction_New(&stop_calls_method, nullptr));
    if (atexit && callback) Ref::steal(PyObject_CallMethod(atexit.get(), "register", "O", callback.get()));
    PyErr_Clear(); // without the callback the host ends as it would have
    PyErr_SetRaisedException(pending);
}

CallPresence::CallPresence(platform::interrupt::CallStop& stop) noexcept
    : stop_(stop), end_(&host_end()), held_before_(std::exchange(t_holds_gil, true)) {
    const std::lock_guard lock(end_->mutex);
    count_presence(*end_);
    end_->calls.push_back(&stop_);
    if (end_->ending && end_->ending_thread != std::this_thread::get_id()) stop_.request();
}

CallPresence::~CallPresence() {
    t_holds_gil = held_before_;
    {
        const std::lock_guard lock(end_->mutex);
        std::erase(end_->calls, &stop_);
    }
    leave_presence();
}

void park_for_good() noexcept {
    if (t_presence > 0) {
        HostEnd& end = *t_end;
        const std::lock_guard lock(end.mutex);
        t_presence = 0;
        --end.present;
        end.calls_gone.notify_all();
    }
    for (;;) ::pause();
}

ReleaseGil::ReleaseGil() noexcept
    : state_(PyEval_SaveThread()), released_in_(&host_end()), held_before_(std::exchange(t_holds_gil, false)) {}

ReleaseGil::~ReleaseGil() {
    if (!let_in_locked(*released_in_)) park_for_good();
    PyEval_RestoreThread(state_);
    t_holds_gil = held_before_;
    leave_presence();
}

GilUnlessHostEnds::GilUnlessHostEnds() noexcept : held_before_(t_holds_gil) {
    if (!held_before_) {
        if (!let_in_locked(this_thread_end())) return;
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
