// Entry points of the shared library: each init only hands the interpreter its module
// definition; the execution slot fills the module.
#include "bindings/project_api_module.hpp"
#include "entry_points/quarve_ext_module.hpp"
#include "pyapi/python.hpp"

namespace {

// Served in the main interpreter only: an isolated subinterpreter is refused before the module is
// made, a legacy one by the execution step.
PyModuleDef_Slot bundra_core_slots[] = {
    {Py_mod_multiple_interpreters, Py_MOD_MULTIPLE_INTERPRETERS_NOT_SUPPORTED},
    {Py_mod_exec, reinterpret_cast<void*>(&bundra::py::exec_bundra_core_module)},
    {0, nullptr},
};

PyModuleDef bundra_core_definition = {
    PyModuleDef_HEAD_INIT, "_bundra_core", "", 0, nullptr, bundra_core_slots, nullptr, nullptr, nullptr,
};

PyModuleDef_Slot quarve_ext_slots[] = {
    {Py_mod_multiple_interpreters, Py_MOD_MULTIPLE_INTERPRETERS_NOT_SUPPORTED},
    {Py_mod_exec, reinterpret_cast<void*>(&quarve::entry_points::exec_quarve_ext_module)},
    {0, nullptr},
};

PyModuleDef quarve_ext_definition = {
    PyModuleDef_HEAD_INIT, "_quarve_ext", "", 0, nullptr, quarve_ext_slots, nullptr, nullptr, nullptr,
};

} // namespace

PyMODINIT_FUNC PyInit__bundra_core() { return PyModuleDef_Init(&bundra_core_definition); }

PyMODINIT_FUNC PyInit__quarve_ext() { return PyModuleDef_Init(&quarve_ext_definition); }
