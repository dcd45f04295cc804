#include "pyapi/subinterpreter_refusal.hpp"

#include "pyapi/python_error.hpp"
#include "pyapi/ref.hpp"

namespace pyapi {

// The main interpreter is the first, numbered 0, also in a runtime started again.
bool in_subinterpreter() noexcept { return PyInterpreterState_GetID(PyInterpreterState_Get()) != 0; }

void refuse_import_in_subinterpreter(PyObject* module) {
    if (!in_subinterpreter()) return;
    Ref name = Ref::checked(PyModule_GetNameObject(module));
    PyErr_Format(PyExc_ImportError, "module %U does not support loading in subinterpreters", name.get());
    throw PythonErrorSet();
}

PyObject* refuse_call_in_subinterpreter() noexcept {
    PyErr_SetString(PyExc_RuntimeError, "the native library serves only the main interpreter, not a subinterpreter");
    return nullptr;
}

} // namespace pyapi
