#pragma once

#include "pyapi/ref.hpp"

namespace pyapi {

// How a failure to append a name to `__all__` is reported: as the Python error (a `__all__` that is
// not a list is a TypeError), or as an internal error ("could not append __name__ to __all__") for
// modules whose filling step treats it as a bug.
enum class AllAppendFailure { python_error, internal_error };

// Adds `value` to the module under `name` and appends the name to the module's `__all__`
// (created as an empty list when missing; a `__all__` that is not a list is a TypeError).
// Throws PythonErrorSet on failure.
void add_public_attribute(PyObject* module, const char* name, const Ref& value,
                          AllAppendFailure failure = AllAppendFailure::python_error);

// A built-in function made from `description`, bound to the module (the module's `__name__` is its
// `__module__`), added under the name the function reports, which must be a `str`.
void add_public_function(PyObject* module, PyMethodDef& description,
                         AllAppendFailure failure = AllAppendFailure::python_error);

} // namespace pyapi
