#include "pyapi/host_exit.hpp"

#include "pyapi/guard.hpp"
#include "pyapi/interpreter_kept.hpp"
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
    std::mutex mutex;
    std::condition_variable calls_gone;
    bool ending = false;
    std::thread::id ending_thread;
    // Our exit handler has returned: the interpreter may mark itself as finalizing at any moment,
    // so no thread but the ending one takes its lock again.
    bool handler_returned = false;
    // Threads in a call of ours, or between being let take the interpreter lock and letting it go.
    int present = 0;
    // Those of them that let go of the lock for their work: a thread in our frames but these holds
    // the lock or is taking it.
    int released = 0;
    // The calls under way, which the end stops.
    std::vector<platform::interrupt::CallStop*> calls;
    bool watched = false; // guarded by the interpreter lock
};

namespace {

// How long the host's end waits for the calls under way to stop; they stop within milliseconds
// when asked, so this bounds only a call stuck where it cannot look. Then as long again at most
// for the threads that hold the lock in our frames or are taking it, which only finish.
constexpr std::chrono::seconds kStopWait{2};

// The end of the interpreter the process runs. Never destroyed, that of an ended interpreter
// neither: threads of ours may still use it while they park or the process exits.
InterpreterKept<HostEnd> current_end;

HostEnd& host_end() { return current_end.current_or_make(); }

// This thread's nesting of calls and takings of the lock, the end they count in, whether it is
// counted among the end's `released`, and whether by our own account it holds the interpreter lock
// (the stable ABI has no way to ask).
thread_local int t_presence = 0;
thread_local HostEnd* t_end = nullptr;
thread_local bool t_released = false;
thread_local bool t_holds_gil = false;

// The end a thread's taking of the lock belongs to: that of its call, else the interpreter's.
HostEnd& this_thread_end() { return t_presence > 0 ? *t_end : host_end(); }

// With the mutex held.
void count_presence(HostEnd& end) {
    if (t_presence++ > 0) return;
    t_end = &end;
    ++end.present;
}

// With the mutex held: whether a thread other than the ending one is shut out of the interpreter.
// While our exit handler waits, the interpreter cannot begin to finalize, so the calls it stopped
// take the lock back and return their errors; once it has returned, a thread taking the lock could
// be ended on the spot by a finalizing interpreter, and nothing tells the two apart before the
// taking: `Py_IsFinalizing` answers only for the moment it is asked.
bool shut_out(const HostEnd& end) {
    return end.handler_returned && end.ending_thread != std::this_thread::get_id();
}

// With the mutex held: whether this thread may take the lock of `end`'s interpreter, counted as
// present when so. Never the lock of an interpreter that is no more.
bool let_in(HostEnd& end) {
    if (&end != &host_end() || shut_out(end)) return false;
    count_presence(end);
    return true;
}

// With the mutex held, once let in: the thread no longer counts among those that let go of the
// lock for their work; whether it did.
bool take_back(HostEnd& end) {
    if (!std::exchange(t_released, false)) return false;
    --end.released;
    return true;
}

// `released_again`: the thread goes back to work that let go of the lock.
void leave_presence(bool released_again = false) {
    HostEnd& end = *t_end;
    const std::lock_guard lock(end.mutex);
    if (released_again) {
        t_released = true;
        ++end.released;
    }
    if (--t_presence == 0) --end.present;
    if (end.ending) end.calls_gone.notify_all();
}

// Waits with the interpreter lock let go until no other thread is present, the stopped calls
// having returned to Python, and marks the handler as returned. A call may begin meanwhile (holding
// the lock, as every call begins), so the count is looked at again once the lock is back. When
// the time is up the threads still out in their work are shut out, to be held where they come
// back, and only those in our frames are waited for, as long again at most.
void wait_for_calls(HostEnd& end) {
    const auto deadline = std::chrono::steady_clock::now() + kStopWait;
    const auto last = deadline + kStopWait;
    const int own = t_presence > 0 ? 1 : 0;
    const auto gone = [&] { return end.present - (end.handler_returned ? end.released : 0) <= own; };
    for (;;) {
        PyThreadState* state = PyEval_SaveThread();
        {
            std::unique_lock lock(end.mutex);
            if (!end.calls_gone.wait_until(lock, deadline, gone)) {
                end.handler_returned = true;
                end.calls_gone.wait_until(lock, last, gone);
            }
        }
        PyEval_RestoreThread(state);
        const std::lock_guard lock(end.mutex);
        if (gone() || std::chrono::steady_clock::now() >= last) {
            end.handler_returned = true;
            return;
        }
    }
}

// Never returns: the thread sleeps until the process ends, touching nothing. Reached only where a
// call would take the lock back, once its work and all it made are gone.
[[noreturn]] void park_for_good() noexcept {
    if (t_presence > 0) {
        HostEnd& end = *t_end;
        const std::lock_guard lock(end.mutex);
        t_presence = 0;
        --end.present;
        if (std::exchange(t_released, false)) --end.released;
        end.calls_gone.notify_all();
    }
    for (;;) ::pause();
}

// With the interpreter lock held, as a ReleaseGil begins: whether it keeps the lock. A thread
// shut out would be held where it takes the lock back, so a call that holds the lock once our
// exit handler has returned keeps it through its work, which the end stopped from its start, and
// returns its error. Otherwise a thread in a call is counted as having let go.
bool keeps_lock(HostEnd& end) {
    if (t_presence == 0) return false;
    const std::lock_guard lock(end.mutex);
    if (shut_out(end)) return true;
    t_released = true;
    ++end.released;
    return false;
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
    HostEnd* const end = current_end.current();
    if (end == nullptr) return;
    new (&end->mutex) std::mutex;
    new (&end->calls_gone) std::condition_variable;
    new (&end->calls) std::vector<platform::interrupt::CallStop*>;
    const bool own_call = t_presence > 0 && t_end == end;
    end->present = own_call ? 1 : 0;
    end->released = own_call && t_released ? 1 : 0;
}

// Registered as the library loads, before any call can begin: a registration made at a first call
// could meet a fork from another thread half-way.
[[maybe_unused]] const bool g_forgets_other_threads_at_fork =
    ::pthread_atfork(nullptr, nullptr, &forget_other_threads_in_child) == 0;

PyMethodDef stop_calls_method = {"stop_calls_under_way", &stop_calls_under_way, METH_NOARGS,
                                 "Asks the calls under way to stop and waits for them; run at exit."};

} // namespace

void watch_host_exit() noexcept {
    if (std::exchange(host_end().watched, true)) return;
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

ReleaseGil::ReleaseGil() noexcept : released_in_(&this_thread_end()), kept_(keeps_lock(*released_in_)) {
    if (kept_) return;
    held_before_ = std::exchange(t_holds_gil, false);
    state_ = PyEval_SaveThread();
}

ReleaseGil::~ReleaseGil() {
    if (kept_) return;
    bool back = false;
    {
        const std::lock_guard lock(released_in_->mutex);
        back = let_in(*released_in_);
        if (back) take_back(*released_in_);
    }
    if (!back) park_for_good();
    PyEval_RestoreThread(state_);
    t_holds_gil = held_before_;
    leave_presence();
}

GilUnlessHostEnds::GilUnlessHostEnds() noexcept : held_before_(t_holds_gil) {
    if (!held_before_) {
        HostEnd& end = this_thread_end();
        const std::lock_guard lock(end.mutex);
        if (!let_in(end)) return;
        counted_ = true;
        taken_back_ = take_back(end);
    }
    state_ = PyGILState_Ensure();
    held_ = true;
    t_holds_gil = true;
}

GilUnlessHostEnds::~GilUnlessHostEnds() {
    if (!held_) return;
    t_holds_gil = held_before_;
    PyGILState_Release(state_);
    if (counted_) leave_presence(taken_back_);
}

} // namespace pyapi
