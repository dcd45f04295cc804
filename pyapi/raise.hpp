#pragma once

#include "pyapi/python.hpp"

#include <exception>
#include <string>

namespace pyapi {

// Thrown when a Python error is already set; the call guard lets it through to the caller.
class PythonErrorSet : public std::exception {
public:
    const char* what() const noexcept override { return "a Python exception is set"; }
};

// Sets `type` with `message` (its text made by exception_text) and throws PythonErrorSet.
[[noreturn]] void raise(PyObject* type, const std::string& message);

// The panic exception class: derives from BaseException, so `except Exception` does not
// swallow a bug. Created once per process.
PyObject* panic_exception_type();

} // namespace pyapi
