#pragma once

#include "pyapi/python_error.hpp"

namespace bundra::py {

// Refuses, as ValueError, a usage that could not be written into `.project.json` and read back:
// lists and dicts nested deeper than the JSON reader goes (the usage sits two levels down in the
// file), a list or dict that contains itself, or more values than the file may hold bytes. A
// list or dict that appears in several places counts in each, as it would be written. Only
// lists and dicts are entered, as the conversion does; nothing else is looked at.
pyapi::PyResult<void> check_usage_shape(PyObject* usage);

} // namespace bundra::py
