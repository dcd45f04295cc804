#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace platform::interrupt {

struct CallWake; // call_wakes.hpp

// One call's stop, seen by the threads working for that call in the waits and loops that look for
// Ctrl-C (`interrupt_requested`): a Ctrl-C that comes while the call is under way, or what concerns
// that call alone (an exception the caller's own code raised while the call ran it, the host's
// end), asked for here. A Ctrl-C that came before the call began is not its own: the host caught
// it and carries on. A stop once come stays for the call's length.
class CallStop {
public:
    CallStop() noexcept;
    ~CallStop();
    CallStop(const CallStop&) = delete;
    CallStop& operator=(const CallStop&) = delete;

    // Sets the stop and wakes the call's waits. Safe from any thread.
    void request() noexcept;
    // Whether the call was asked to stop on its own (not by Ctrl-C).
    bool requested() const noexcept { return requested_.load(); }
    // Whether Ctrl-C came since the call began.
    bool interrupted() const noexcept;
    bool stopped() const noexcept { return requested() || interrupted(); }

    // A descriptor that turns readable once the call is stopped, made for the first wait that
    // needs it; -1 when it could not be made (the waits then only time out).
    int wake_fd() noexcept;

private:
    const std::uint64_t begun_at_; // `interrupt_count()` when the call began
    std::atomic<bool> requested_{false};
    std::atomic<int> wake_fd_{-1};
    std::atomic<CallWake*> listed_{nullptr};
};

// The event descriptor kept in `slot`, made once whatever the threads that ask together; -1 when
// it could not be made. `made` tells the thread whose descriptor was kept.
int event_fd_once(std::atomic<int>& slot, bool& made) noexcept;

// The stop of the call this thread works for, or null.
CallStop* current_call_stop() noexcept;

// Whether the call this thread works for was asked to stop on its own (not by Ctrl-C).
bool call_stop_requested() noexcept;

// For its lifetime this thread works for the call of `stop` (null: for none).
class CallStopScope {
public:
    explicit CallStopScope(CallStop* stop) noexcept;
    ~CallStopScope();
    CallStopScope(const CallStopScope&) = delete;
    CallStopScope& operator=(const CallStopScope&) = delete;

private:
    CallStop* previous_;
};

// `task`, made to work for the call this thread works for on whichever thread runs it: a thread
// a call starts stops with that call.
template <class F>
auto for_this_call(F task) {
    return [stop = current_call_stop(), task = std::move(task)]() mutable {
        const CallStopScope scope(stop);
        return task();
    };
}

} // namespace platform::interrupt
