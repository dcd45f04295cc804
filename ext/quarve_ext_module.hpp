#pragma once

#include "pyapi/python.hpp"

namespace quarve::ext {

// The execution slot of `_quarve_ext`: adds the submodule `project` that carries the package
// manager's functions.
int exec_quarve_ext_module(PyObject* module);

} // namespace quarve::ext
