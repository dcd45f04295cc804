#include "core/env/copy_workers.hpp"

#include "core/env/sync_open_files.hpp"
#include "platform/interrupt/call_stop.hpp"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace bundra::env {
namespace {

constexpr std::size_t kMostCopyThreads = 8;

// The cores this process may run on (a process pinned to a few of the machine's cores gets no
// more of them by starting more threads), else the machine's.
std::size_t usable_cores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof(allowed), &allowed) == 0) return static_cast<std::size_t>(CPU_COUNT(&allowed));
    return std::thread::hardware_concurrency();
}

} // namespace

CopyWorkers::~CopyWorkers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    posted_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void CopyWorkers::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
        if (threads_.size() < thread_count_)
            threads_.emplace_back(platform::interrupt::for_this_call([this] { run(); }));
    }
    posted_.notify_one();
}

void CopyWorkers::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            posted_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
    }
}

std::size_t CopyWorkers::default_threads() {
    return sync_width(std::clamp<std::size_t>(usable_cores(), 1, kMostCopyThreads));
}

} // namespace bundra::env
