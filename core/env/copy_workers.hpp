#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace bundra::env {

// A few threads that copy projects into their temporary directories ahead of the installs that
// put them in place. Tasks start in the order posted; the threads start with the first task.
// When the value goes away, tasks not yet started are dropped and running ones waited for, so
// whatever a task refers to must outlive the value. Tasks touch no Python object and record no
// log line: their results travel back to the one thread that reports them. The threads work for
// the call that starts them: its own stop stops them too.
class CopyWorkers {
public:
    explicit CopyWorkers(std::size_t threads) : thread_count_(threads) {}
    ~CopyWorkers();
    CopyWorkers(const CopyWorkers&) = delete;
    CopyWorkers& operator=(const CopyWorkers&) = delete;

    void post(std::function<void()> task);

    // The threads a sync copies on: the cores the process may run on, at least one, at most a
    // few more than a disk keeps busy, fewer where the limit of open files is low.
    static std::size_t default_threads();

private:
    void run();

    std::size_t thread_count_;
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace bundra::env
