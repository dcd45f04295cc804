#include "platform/interrupt/call_stop.hpp"
#include "platform/interrupt/interrupt_flag.hpp"
#include "platform/interrupt/interrupt_wake.hpp"
#include "platform/interrupt/sigint_capture.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <thread>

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
        const StopWakeFds watched = stop_wake_fds();
        return watched.fds[watched.count - 1]; // the call's own, made now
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

} // namespace
} // namespace platform::interrupt
