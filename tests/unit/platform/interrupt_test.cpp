#include "platform/interrupt/interrupt_flag.hpp"
#include "platform/interrupt/interrupt_wake.hpp"
#include "platform/interrupt/sigint_capture.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>

namespace platform::interrupt {
namespace {

bool wake_readable() {
    pollfd wake{interrupt_wake_fd(), POLLIN, 0};
    return ::poll(&wake, 1, 0) == 1 && (wake.revents & POLLIN) != 0;
}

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

} // namespace
} // namespace platform::interrupt
