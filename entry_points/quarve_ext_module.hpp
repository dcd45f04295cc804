#pragma once

#include "pyapi/python.hpp"

namespace quarve::entry_points {

// The execution slot of `_quarve_ext`: adds the four classes, the ten functions and the submodule
// `project` that carries the package manager's functions, each name appended to `__all__`.
int exec_quarve_ext_module(PyObject* module);

} // namespace quarve::entry_points
