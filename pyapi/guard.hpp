#pragma once

#include "pyapi/python.hpp"
#include "pyapi/python_error.hpp"
#include "pyapi/subinterpreter_refusal.hpp"

#include <exception>
#include <functional>
#include <type_traits>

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

// The takings of the interpreter lock below never take it once the host's end has shut other
// threads out, but on the thread that ends it: a thread taking it then could be ended on the spot,
// through our frames (host_exit.hpp). Nor do they take the lock of an interpreter started again after the one they
// let go of ended. They are defined in host_exit.cpp, beside the end they ask.

struct HostEnd;

// Releases the interpreter lock for its lifetime; code under it touches no Python object. Once the
// host's end has shut other threads out (host_exit.hpp), the thread parks for good where it would
// take the lock back, everything made under the release already gone; a call that holds the lock
// then keeps it instead, its work stopped.
class ReleaseGil {
public:
    ReleaseGil() noexcept;
    ~ReleaseGil();
    ReleaseGil(const ReleaseGil&) = delete;
    ReleaseGil& operator=(const ReleaseGil&) = delete;

private:
    HostEnd* released_in_;
    bool kept_;
    PyThreadState* state_ = nullptr;
    bool held_before_ = false;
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
    bool taken_back_ = false; // from work that let go of it
    bool held_before_ = false;
};

// Makes a Python exception (`make` returns a PythonError or a PyResult) from work that let go of
// the interpreter lock, with the lock taken for the moment. A thread the host's end has shut out
// gets an abandoned error instead, which nothing raises: its call parks where it would take the
// lock back, and the work's own things (clients, connections, files) go on the way there.
template <class Make>
std::invoke_result_t<Make> made_with_lock(Make&& make) {
    const GilUnlessHostEnds gil;
    if (gil.held()) return std::invoke(std::forward<Make>(make));
    if constexpr (std::is_same_v<std::invoke_result_t<Make>, PythonError>)
        return PythonError::abandoned();
    else
        return std::unexpected(PythonError::abandoned());
}

} // namespace pyapi
