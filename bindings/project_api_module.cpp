#include "bindings/project_api_module.hpp"

#include "bindings/registered_errors.hpp"
#include "bindings/run_cli_function.hpp"

#include "platform/error/internal_error.hpp"
#include "pyapi/error.hpp"
#include "pyapi/guard.hpp"
#include "pyapi/ref.hpp"

namespace bundra::py {
namespace {

constexpr const char* default_env_name = ".bundra";

// Appends `name` to the module's `__all__`, creating the list when the module has none.
void append_to_all(PyObject* module, const pyapi::Ref& name) {
    pyapi::Ref all = pyapi::Ref::steal(PyObject_GetAttrString(module, "__all__"));
    if (!all) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw pyapi::PythonErrorSet();
        PyErr_Clear();
        all = pyapi::Ref::checked(PyList_New(0));
        if (PyObject_SetAttrString(module, "__all__", all.get()) != 0) throw pyapi::PythonErrorSet();
    }
    if (!PyList_Check(all.get()) || PyList_Append(all.get(), name.get()) != 0) {
        PyErr_Clear();
        throw platform::InternalError("could not append __name__ to __all__");
    }
}

void add_named(PyObject* module, const char* name, pyapi::Ref value) {
    append_to_all(module, pyapi::str(name));
    if (PyObject_SetAttrString(module, name, value.get()) != 0) throw pyapi::PythonErrorSet();
}

// A built-in function bound to the module, carrying the module's name, added under its own name.
void add_function(PyObject* module, PyMethodDef& description) {
    pyapi::Ref module_name = pyapi::Ref::checked(PyModule_GetNameObject(module));
    pyapi::Ref function = pyapi::Ref::checked(PyCFunction_NewEx(&description, module, module_name.get()));
    pyapi::Ref name = function.attr("__name__");
    if (!PyUnicode_Check(name.get())) pyapi::raise(PyExc_TypeError, "a function's __name__ must be a str");
    append_to_all(module, name);
    if (PyObject_SetAttr(module, name.get(), function.get()) != 0) throw pyapi::PythonErrorSet();
}

} // namespace

void add_project_api_functions(PyObject* module) {
    add_function(module, register_errors_method);
    add_function(module, run_cli_method);
    add_function(module, render_long_help_method);
    add_named(module, "DEFAULT_ENV_NAME", pyapi::str(default_env_name));
}

int exec_bundra_core_module(PyObject* module) {
    return pyapi::guarded_status([&] {
        if (module == nullptr) {
            if (PyErr_Occurred() == nullptr)
                PyErr_SetString(PyExc_SystemError, "execution step called without a module");
            throw pyapi::PythonErrorSet();
        }
        if (!PyModule_Check(module)) pyapi::raise(PyExc_TypeError, "'module' expected");
        add_project_api_functions(module);
    });
}

} // namespace bundra::py
