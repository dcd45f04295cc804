#pragma once

#include "pyapi/python.hpp"
#include "pyapi/subinterpreter_refusal.hpp"

#include <exception>
#include <functional>

namespace pyapi {

// Sets the Python exception that stands for the C++ exception in flight.
void set_error_from_current_exception() noexcept;

// Runs `body` at the boundary to the interpreter: no C++ exception ever unwinds into
// Python. Python errors pass through; bugs become the panic exception. A subinterpreter's call is
// refused (subinterpreter_refusal.hpp).
template <class F>
PyObject* guarded(F&& body) noexcept {
    if (in_subinterpreter()) return refuse_call_in_subinterpreter();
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

// The takings of the interpreter lock below never take it once the host has begun to end, but on
// the thread that ends it: a thread taking it then could be ended on the spot, through our frames
// (host_exit.hpp). Nor do they take the lock of an interpreter started again after the one they
// let go of ended. They are defined in host_exit.cpp, beside the end they ask.

struct HostEnd;

// Releases the interpreter lock for its lifetime; code under it touches no Python object. Once the
// host has begun to end, the thread parks for good where it would take the lock back, everything
// made under the release already gone.
class ReleaseGil {
public:
    ReleaseGil() noexcept;
    ~ReleaseGil();
    ReleaseGil(const ReleaseGil&) = delete;
    ReleaseGil& operator=(const ReleaseGil&) = delete;

private:
    PyThreadState* state_;
    HostEnd* released_in_;
    bool held_before_;
};

// Takes the interpreter lock for its lifetime, from any thread, unless the host has begun to end
// and the thread does not hold it already: the lock is then not taken and `held()` is false, for
// work that can do without Python.
class GilUnlessHostEnds {
public:
    GilUnlessHostEnds() noexcept;
    ~GilUnlessHostEnds();
    GilUnlessHostEnds(const GilUnlessHostEnds&) = delete;
    GilUnlessHostEnds& operator=(const GilUnlessHostEnds&) = delete;

    bool held() const { return held_; }

private:
    PyGILState_STATE state_{};
    bool held_ = false;
    bool counted_ = false;
    bool held_before_ = false;
};

// The same where Python cannot be done without: once the host has begun to end, a thread that does
// not hold the lock already parks for good instead.
class AcquireGil {
public:
    AcquireGil() noexcept;
    AcquireGil(const AcquireGil&) = delete;
    AcquireGil& operator=(const AcquireGil&) = delete;

private:
    GilUnlessHostEnds taken_;
};

} // namespace pyapi
