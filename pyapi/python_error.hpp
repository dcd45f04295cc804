#pragma once

#include "pyapi/borrowed.hpp"
#include "pyapi/python.hpp"
#include "pyapi/python_error_set.hpp"
#include "pyapi/ref.hpp"

#include <expected>
#include <string>

namespace pyapi {

// A raised Python exception held as a value: taken off the interpreter, carried unchanged to
// whoever decides what it means, and set again when it goes back to Python.
class PythonError {
public:
    // Takes the pending exception. A failure that set none becomes a RuntimeError saying so.
    static PythonError fetch();
    // A new exception of `type` with `message` (its text made by exception_text), not raised. When
    // the text cannot be made, the failure to make it.
    static PythonError make(PyObject* type, const std::string& message);
    // An error made without the interpreter lock for a call that will never raise it, its thread
    // shut out by the host's end (`made_with_lock`). It holds no exception; restored, it stands as
    // a RuntimeError.
    static PythonError abandoned() { return PythonError(Ref()); }

    Borrowed exception() const { return exception_; }
    bool is_instance_of(PyObject* exception_type) const;
    // The exception's str(), for logs and test assertions.
    std::string message() const;

    // Sets the exception on the interpreter again (the caller then returns its error marker).
    void restore() &&;
    // restore(), then throws PythonErrorSet for the call guard.
    [[noreturn]] void raise() &&;

private:
    explicit PythonError(Ref exception) : exception_(std::move(exception)) {}
    Ref exception_;
};

// Sets `type` with `message` (its text made by exception_text) and throws PythonErrorSet.
[[noreturn]] void raise(PyObject* type, const std::string& message);

template <class T>
using PyResult = std::expected<T, PythonError>;

// The pending exception as an unexpected value, for `return fetch_error();`.
inline std::unexpected<PythonError> fetch_error() { return std::unexpected(PythonError::fetch()); }

// Turns a result back into the value at a Python boundary, raising its error.
template <class T>
T value_or_raise(PyResult<T>&& result) {
    if (!result) std::move(result.error()).raise();
    return std::move(*result);
}

} // namespace pyapi
