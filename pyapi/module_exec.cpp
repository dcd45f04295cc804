/*
 * Checks the object handed to an execution step, throwing PythonErrorSet for null, where an
 * already pending error is kept, or for a non-module.
 */
#include "pyapi/module_exec.hpp"

#include "pyapi/python_error.hpp"
#include "pyapi/value_extract.hpp"

namespace pyapi {

void require_module(PyObject* module) {
    if (module == nullptr) {
        if (PyErr_Occurred() == nullptr) PyErr_SetString(PyExc_SystemError, "execution step called without a module");
        throw PythonErrorSet();
    }
    if (!PyModule_Check(module)) wrong_type_error(module, "PyModule").raise();
}

} // namespace pyapi
