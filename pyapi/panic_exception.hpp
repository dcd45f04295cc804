#pragma once

#include "pyapi/python.hpp"

namespace pyapi {

// The panic exception class: derives from BaseException, so `except Exception` does not
// swallow a bug. Created once per interpreter.
PyObject* panic_exception_type();

} // namespace pyapi
