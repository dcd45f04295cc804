#include "core/env/copy_workers.hpp"

#include <algorithm>

namespace bundra::env {
namespace {

constexpr std::size_t kMostCopyThreads = 8;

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
        if (threads_.size() < thread_count_) threads_.emplace_back([this] { run(); });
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
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostCopyThreads);
}

} // namespace bundra::env
