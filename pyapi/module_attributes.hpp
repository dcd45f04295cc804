#pragma once

#include "pyapi/ref.hpp"

namespace pyapi {

// Adds `value` to the module under `name` and appends the name to the module's `__all__`
// (created as an empty list when missing; a `__all__` that is not a list is a TypeError).
// Throws PythonErrorSet on failure.
void add_public_attribute(PyObject* module, const char* name, const Ref& value);

// A built-in function made from `description`, bound to the module (the module's `__name__` is its
// `__module__`), added under the name the function reports, which must be a `str`.
void add_public_function(PyObject* module, PyMethodDef& description);

} // namespace pyapi
