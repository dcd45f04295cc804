#pragma once

#include "bindings/auth_from_python.hpp"
#include "core/auth/auth_spec.hpp"
#include "core/operations/lock/resolution_options.hpp"
#include "pyapi/python_error.hpp"

#include <string>
#include <vector>

namespace bundra::py {

// How usages are resolved, as a Python caller asks for it: the command line's resolution
// options, and whether the configuration files are read.
struct ResolutionSpec {
    operations::ResolutionOptions options;
    bool use_config = false;
};

// The three argument records, read from mappings by item access. An optional key that cannot be
// looked up takes its default; a required one gives the lookup error unchanged; a value of the
// wrong type gives TypeError "failed to extract field {record}.{key}" caused by the conversion's
// own error. Need the interpreter lock.
pyapi::PyResult<ResolutionSpec> resolution_spec_from_python(PyObject* object);
pyapi::PyResult<auth::AuthSpec> auth_spec_from_python(PyObject* object);
pyapi::PyResult<ProvidedSpec> provided_spec_from_python(PyObject* object);
// The `provided` argument: any sequence but `str`. Every failure carries the note naming
// `provided`.
pyapi::PyResult<std::vector<ProvidedSpec>> provided_list_from_python(PyObject* object);

// The spec used when Python passes None: kind "none", nothing else.
auth::AuthSpec no_auth_spec();

} // namespace bundra::py
