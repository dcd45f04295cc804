#include "core/env/copy_workers.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <sched.h>
#include <thread>

namespace bundra::env {
namespace {

// A process kept to fewer cores than the machine has copies on as many threads as it may use,
// not on one per core of the machine (threads beyond its cores only take turns with the thread
// that drives the downloads).
TEST(CopyWorkers, AsManyThreadsAsTheCoresTheProcessMayRunOn) {
    cpu_set_t allowed;
    ASSERT_EQ(::sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    int first = 0;
    while (!CPU_ISSET(first, &allowed))
        ++first;
    std::size_t on_one_core = 0;
    std::size_t on_all = 0;
    // On a thread of its own, so the test's own thread keeps its cores.
    std::thread([&] {
        on_all = CopyWorkers::default_threads();
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        if (::sched_setaffinity(0, sizeof(one), &one) == 0) on_one_core = CopyWorkers::default_threads();
    }).join();
    EXPECT_EQ(on_one_core, 1u);
    EXPECT_EQ(on_all, std::min<std::size_t>(static_cast<std::size_t>(CPU_COUNT(&allowed)), 8));
}

} // namespace
} // namespace bundra::env
