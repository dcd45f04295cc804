/*
 * Makes the probe functions importable from Python as the module _bridge_probe, by way of a method
 * table, a module definition that points to it, and the init function the interpreter looks up.
 */
#include "pyapi/python.hpp"
#include "tests/support/bridge_probe/probe_functions.hpp"

namespace {

// The entry of null pointers at the end is required: Python reads the table until it meets a null
// name, so new functions go above it.
PyMethodDef probe_methods[] = {
    {"is_instance", &bridge_probe::is_instance, METH_VARARGS, nullptr},
    {"cast", &bridge_probe::cast, METH_VARARGS, nullptr},
    {"type_object", &bridge_probe::type_object, METH_VARARGS, nullptr},
    {"upcast_to_element", &bridge_probe::upcast_to_element, METH_VARARGS, nullptr},
    {"enum_to_py", &bridge_probe::enum_to_py, METH_VARARGS, nullptr},
    {"enum_from_py", &bridge_probe::enum_from_py, METH_VARARGS, nullptr},
    {"extract", &bridge_probe::extract, METH_VARARGS, nullptr},
    {"get", &bridge_probe::get, METH_VARARGS, nullptr},
    {"call", &bridge_probe::call, METH_VARARGS, nullptr},
    {"tables", &bridge_probe::tables, METH_VARARGS, nullptr},
    {"feature_tree", &bridge_probe::feature_tree, METH_VARARGS, nullptr},
    {"columns", &bridge_probe::columns, METH_VARARGS, nullptr},
    {"matrix", &bridge_probe::matrix, METH_VARARGS, nullptr},
    {"render", &bridge_probe::render, METH_VARARGS, nullptr},
    {"hierarchy", &bridge_probe::hierarchy, METH_VARARGS, nullptr},
    {"support", &bridge_probe::support, METH_VARARGS, nullptr},
    {"session", &bridge_probe::session, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The size 0 says that the module keeps no state of its own.
PyModuleDef probe_definition = {
    PyModuleDef_HEAD_INIT,
    "_bridge_probe",
    "Test-only access to the model bridge and the tables engine.",
    0,
    probe_methods,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

} // namespace

// Returns the definition, not a finished module; the import machinery then creates the module from
// it. The function name must match the module name after PyInit_.
PyMODINIT_FUNC PyInit__bridge_probe() { return PyModuleDef_Init(&probe_definition); }
