#pragma once

#include <mutex>
#include <pthread.h>

namespace platform::log {

// Makes every fork wait while another thread holds `M`, and hand it back free in both processes:
// a child made while a thread of the parent held it would wait on it for ever, that thread being
// the parent's alone. Only for a mutex that lives as long as the process and is held briefly,
// never while waiting on anything. Registered once, as the program starts.
template <std::mutex& M>
bool hold_across_fork() {
    return ::pthread_atfork([] { M.lock(); }, [] { M.unlock(); }, [] { M.unlock(); }) == 0;
}

} // namespace platform::log
