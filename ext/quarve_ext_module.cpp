/*
 * Execution step that creates the `project` submodule, fills it and attaches it to the given
 * module, with failures thrown as PythonErrorSet inside guarded_status.
 */
#include "ext/quarve_ext_module.hpp"

#include "bindings/project_api_module.hpp"
#include "pyapi/error.hpp"
#include "pyapi/guard.hpp"
#include "pyapi/ref.hpp"

namespace quarve::ext {

int exec_quarve_ext_module(PyObject* module) {
    return pyapi::guarded_status([&] {
        if (module == nullptr) {
            // An exception that is already set is kept, as it tells more than this general one.
            if (PyErr_Occurred() == nullptr)
                PyErr_SetString(PyExc_SystemError, "execution step called without a module");
            throw pyapi::PythonErrorSet();
        }
        pyapi::Ref project = pyapi::Ref::checked(PyModule_New("quarve._quarve_ext.project"));
        bundra::py::add_project_api_functions(project.get());
        // PyModule_AddObjectRef takes its own reference, so `project` still releases the one it
        // holds on success and on failure.
        if (PyModule_AddObjectRef(module, "project", project.get()) != 0) throw pyapi::PythonErrorSet();
    });
}

} // namespace quarve::ext
