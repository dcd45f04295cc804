#pragma once

#include "pyapi/python_error.hpp"

#include <atomic>
#include <mutex>
#include <thread>

namespace quarve::tables_module {

// The lock that lets one call at a time work on a session. It is waited for with the
// interpreter lock released, so other Python threads keep running; a call that comes back into
// the session from the thread that holds it (a callback during a model build, say) is refused
// with RuntimeError instead of waiting for itself forever.
class SessionLock {
public:
    class Guard {
    public:
        explicit Guard(SessionLock& lock) : lock_(&lock) {}
        Guard(Guard&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Guard& operator=(Guard&&) = delete;
        ~Guard();

    private:
        SessionLock* lock_;
    };

    // Needs the interpreter lock; returns holding it again.
    pyapi::PyResult<Guard> acquire();

private:
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
};

} // namespace quarve::tables_module
