#include "platform/interrupt/call_stop.hpp"
#include "platform/interrupt/interrupt_flag.hpp"
#include "platform/interrupt/interrupt_wake.hpp"
#include "platform/interrupt/sigint_capture.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace platform::interrupt {
namespace {

bool readable(int fd) {
    pollfd wake{fd, POLLIN, 0};
    return ::poll(&wake, 1, 0) == 1 && (wake.revents & POLLIN) != 0;
}

bool wake_readable() { return readable(interrupt_wake_fd()); }

volatile std::sig_atomic_t earlier_handler_calls = 0;
void earlier_handler(int) { earlier_handler_calls = earlier_handler_calls + 1; }

void (*current_sigint_handler())(int) {
    struct sigaction current {};
    ::sigaction(SIGINT, nullptr, &current);
    return current.sa_handler;
}

// Under a capture SIGINT only raises the flag and wakes waiters, as often as it comes, until
// cleared; the handler set before is back afterwards, and had no call meanwhile.
TEST(SigintCapture, SigintRaisesTheFlagAndWakesWaitsUntilClearedThenTheEarlierHandlerIsBack) {
    ASSERT_NE(interrupt_wake_fd(), -1);
    EXPECT_EQ(stop_wake_fd(), interrupt_wake_fd()); // a thread that works for no call waits on Ctrl-C's
    ASSERT_NE(std::signal(SIGINT, &earlier_handler), SIG_ERR);
    {
        SigintCapture capture;
        ASSERT_TRUE(capture.active());
        EXPECT_FALSE(interrupt_requested());
        EXPECT_FALSE(wake_readable());
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(std::raise(SIGINT), 0);
            EXPECT_TRUE(interrupt_requested());
            EXPECT_TRUE(wake_readable()); // every waiter sees it, nobody takes it away
            EXPECT_TRUE(wake_readable());
        }
        clear_interrupt();
        EXPECT_FALSE(interrupt_requested());
        EXPECT_FALSE(wake_readable());
    }
    EXPECT_EQ(current_sigint_handler(), &earlier_handler);
    EXPECT_EQ(earlier_handler_calls, 0);
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_EQ(earlier_handler_calls, 1);
    EXPECT_FALSE(interrupt_requested());
    std::signal(SIGINT, SIG_DFL);
}

// One call's stop is seen by the threads that work for it, the ones it starts too, and by no
// other thread; it wakes their waits, a wait whose descriptor was made after the stop too, and
// leaves Ctrl-C's flag and descriptor alone.
TEST(CallStop, StopsTheThreadsOfItsCallAloneAndWakesTheirWaits) {
    CallStop stopped;
    CallStop other;
    const int made_before = [&] {
        const CallStopScope works_for(&stopped);
        return stop_wake_fd(); // the call's own, made now
    }();
    EXPECT_FALSE(readable(made_before));
    stopped.request();
    EXPECT_TRUE(readable(made_before));
    EXPECT_FALSE(interrupt_requested());
    EXPECT_FALSE(user_interrupt_requested());
    EXPECT_FALSE(wake_readable());
    {
        const CallStopScope works_for(&stopped);
        EXPECT_TRUE(interrupt_requested());
        EXPECT_TRUE(call_stop_requested());
        bool seen_by_started_thread = false;
        std::thread(for_this_call([&] { seen_by_started_thread = interrupt_requested(); })).join();
        EXPECT_TRUE(seen_by_started_thread);
        {
            const CallStopScope nested(&other);
            EXPECT_FALSE(interrupt_requested());
        }
        EXPECT_TRUE(interrupt_requested());
    }
    bool seen_by_other_thread = true;
    std::thread([&] { seen_by_other_thread = interrupt_requested(); }).join();
    EXPECT_FALSE(seen_by_other_thread);

    CallStop asked_before_made;
    asked_before_made.request();
    EXPECT_TRUE(readable(asked_before_made.wake_fd()));
}

// The wake descriptor `stop`'s waits watch.
int call_wake_fd(CallStop& stop) {
    const CallStopScope works_for(&stop);
    return stop_wake_fd();
}

bool stopped_as_seen_by_its_threads(CallStop& stop) {
    const CallStopScope works_for(&stop);
    bool seen_by_started_thread = false;
    std::thread(for_this_call([&] { seen_by_started_thread = interrupt_requested(); })).join();
    EXPECT_EQ(seen_by_started_thread, interrupt_requested());
    EXPECT_EQ(user_interrupt_requested(), interrupt_requested());
    EXPECT_FALSE(call_stop_requested()); // Ctrl-C is no stop of the call's own
    return interrupt_requested();
}

// A Ctrl-C stops the calls under way when it comes, their waits woken whether their descriptor was
// made before or after it; a call begun after it (the host caught it and carries on) runs, its
// waits not woken, until the next Ctrl-C, however long the earlier calls go on.
TEST(SigintCapture, ACtrlCStopsTheCallsUnderWayAndNoCallBegunAfter) {
    const auto sigint = [] {
        const SigintCapture capture;
        ASSERT_TRUE(capture.active());
        ASSERT_EQ(std::raise(SIGINT), 0);
    };
    CallStop waiting;
    const int waiting_fd = call_wake_fd(waiting);
    CallStop not_yet_waiting;
    sigint();
    CallStop begun_after;
    const int begun_after_fd = call_wake_fd(begun_after);
    ASSERT_NE(waiting_fd, -1);
    ASSERT_NE(begun_after_fd, -1);

    EXPECT_TRUE(stopped_as_seen_by_its_threads(waiting));
    EXPECT_TRUE(readable(waiting_fd));
    EXPECT_TRUE(stopped_as_seen_by_its_threads(not_yet_waiting));
    EXPECT_TRUE(readable(call_wake_fd(not_yet_waiting)));
    EXPECT_FALSE(stopped_as_seen_by_its_threads(begun_after));
    EXPECT_FALSE(readable(begun_after_fd));
    EXPECT_TRUE(user_interrupt_requested()); // on a thread of no call: the process-wide flag

    sigint();
    EXPECT_TRUE(stopped_as_seen_by_its_threads(begun_after));
    EXPECT_TRUE(readable(begun_after_fd));
    clear_interrupt();
    EXPECT_TRUE(stopped_as_seen_by_its_threads(begun_after)); // clearing the flag ends no call's stop
    std::signal(SIGINT, SIG_DFL);
}

// A child made by fork() has none of the parent's calls: its Ctrl-C wakes no wait of the parent,
// whose descriptors it shares.
TEST(SigintCapture, ACtrlCInAForkedChildWakesNoWaitOfTheParent) {
    CallStop parents_call;
    const int parents_fd = call_wake_fd(parents_call);
    ASSERT_NE(parents_fd, -1);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        {
            const SigintCapture capture;
            std::raise(SIGINT);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(readable(parents_fd));
    EXPECT_FALSE(stopped_as_seen_by_its_threads(parents_call));
    clear_interrupt();
}

} // namespace
} // namespace platform::interrupt
