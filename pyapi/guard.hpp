#pragma once

#include "pyapi/python.hpp"

#include <exception>
#include <functional>

namespace pyapi {

// Sets the Python exception that stands for the C++ exception in flight.
void set_error_from_current_exception() noexcept;

// Runs `body` at the boundary to the interpreter: no C++ exception ever unwinds into
// Python. Python errors pass through; bugs become the panic exception.
template <class F>
PyObject* guarded(F&& body) noexcept {
    try {
        return std::invoke(std::forward<F>(body));
    } catch (...) {
        set_error_from_current_exception();
        return nullptr;
    }
}

// The same for entry points that report with 0 / -1.
template <class F>
int guarded_status(F&& body) noexcept {
    try {
        std::invoke(std::forward<F>(body));
        return 0;
    } catch (...) {
        set_error_from_current_exception();
        return -1;
    }
}

// Releases the interpreter lock for its lifetime; code under it touches no Python object.
class ReleaseGil {
public:
    ReleaseGil() : state_(PyEval_SaveThread()) {}
    ~ReleaseGil() { PyEval_RestoreThread(state_); }
    ReleaseGil(const ReleaseGil&) = delete;
    ReleaseGil& operator=(const ReleaseGil&) = delete;

private:
    PyThreadState* state_;
};

// Takes the interpreter lock for its lifetime, from any thread.
class AcquireGil {
public:
    AcquireGil() : state_(PyGILState_Ensure()) {}
    ~AcquireGil() { PyGILState_Release(state_); }
    AcquireGil(const AcquireGil&) = delete;
    AcquireGil& operator=(const AcquireGil&) = delete;

private:
    PyGILState_STATE state_;
};

} // namespace pyapi
