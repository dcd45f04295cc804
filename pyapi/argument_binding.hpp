#pragma once

#include "pyapi/python_error.hpp"

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace pyapi {

// The parameters of a function called with the vector convention (positional arguments, then
// the values of the keyword names). Parameters are positional-or-keyword, or all keyword-only;
// the first `required` are required and the others default to None.
struct Signature {
    std::string_view name; // the Python name, without "()"
    std::span<const char* const> parameters;
    std::size_t required;
    bool keyword_only = false;
};

// One borrowed value per parameter, in parameter order; null for an omitted optional one.
using BoundArguments = std::vector<PyObject*>;

// Binds the arguments to the parameters with the interpreter's own texts: too many positional
// arguments, then an unknown keyword or a parameter given twice, then every missing required
// parameter at once. Needs the interpreter lock.
PyResult<BoundArguments> bind_arguments(const Signature& signature, PyObject* const* args, Py_ssize_t nargs,
                                        PyObject* kwnames);

} // namespace pyapi
