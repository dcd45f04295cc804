#pragma once

#include "pyapi/python.hpp"

namespace bridge_probe {

// Module functions of `_bridge_probe`; each takes its positional arguments as a tuple.
PyObject* is_instance(PyObject* module, PyObject* args);       // (class name, obj) -> bool
PyObject* cast(PyObject* module, PyObject* args);              // (class name, form, obj) -> obj / None
PyObject* type_object(PyObject* module, PyObject* args);       // (class name) -> class / None
PyObject* upcast_to_element(PyObject* module, PyObject* args); // (form, obj): Feature -> Element
PyObject* enum_to_py(PyObject* module, PyObject* args);        // (enum name, index) -> member
PyObject* enum_from_py(PyObject* module, PyObject* args);      // (enum name, obj) -> index
PyObject* extract(PyObject* module, PyObject* args);           // (operation, obj) -> list
PyObject* get(PyObject* module, PyObject* args);               // (getter, obj) -> value
PyObject* call(PyObject* module, PyObject* args);              // (operation, *arguments) -> value
PyObject* tables(PyObject* module, PyObject* args);            // (operation, *arguments) -> value
PyObject* feature_tree(PyObject* module, PyObject* args);      // (operation, *arguments) -> value
PyObject* columns(PyObject* module, PyObject* args);           // (operation, *arguments) -> value
PyObject* matrix(PyObject* module, PyObject* args);            // (operation, *arguments) -> value
PyObject* render(PyObject* module, PyObject* args);            // (operation, *arguments) -> value
PyObject* hierarchy(PyObject* module, PyObject* args);         // (operation, *arguments) -> value
PyObject* support(PyObject* module, PyObject* args);           // (operation, *arguments) -> value
PyObject* session(PyObject* module, PyObject* args);           // (operation, *arguments) -> value

} // namespace bridge_probe
