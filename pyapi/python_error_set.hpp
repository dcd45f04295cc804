#pragma once

#include <exception>

namespace pyapi {

// Thrown when a Python error is already set; the call guard lets it through to the caller.
class PythonErrorSet : public std::exception {
public:
    const char* what() const noexcept override { return "a Python exception is set"; }
};

} // namespace pyapi
