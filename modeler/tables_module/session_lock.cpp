/*
 * Takes and releases the session mutex, recording the holder's thread so that re-entry can be told
 * from waiting.
 */
#include "modeler/tables_module/session_lock.hpp"

#include "pyapi/guard.hpp"

namespace quarve::tables_module {

SessionLock::Guard::~Guard() {
    if (lock_ == nullptr) return;
    // Cleared before unlocking; afterwards it could erase the next holder's id.
    lock_->owner_.store(std::thread::id());
    lock_->mutex_.unlock();
}

pyapi::PyResult<SessionLock::Guard> SessionLock::acquire() {
    if (owner_.load() == std::this_thread::get_id())
        return std::unexpected(pyapi::PythonError::make(
            PyExc_RuntimeError, "TablesSession was called again from inside one of its own calls on the same thread"));
    {
        // The holder may need the interpreter lock to finish, so waiting with it held could
        // deadlock.
        pyapi::ReleaseGil released;
        mutex_.lock();
    }
    owner_.store(std::this_thread::get_id());
    return Guard(*this);
}

} // namespace quarve::tables_module
