#pragma once

#include "pyapi/python.hpp"

namespace bundra::py {

// Fills a module with the package manager's Python functions and DEFAULT_ENV_NAME, each name
// appended to `__all__`. Used for `_bundra_core` and for `_quarve_ext.project`. Throws
// pyapi::PythonErrorSet on failure; what was added before stays.
void add_project_api_functions(PyObject* module);

// The execution slot of `_bundra_core`.
int exec_bundra_core_module(PyObject* module);

} // namespace bundra::py
