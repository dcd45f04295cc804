/*
 * Fills the `_quarve_ext` module when the interpreter runs its execution slot. The classes go in
 * first, then the table functions, then a submodule with the package manager's functions. The
 * steps run inside pyapi::exec_module, whose result is the slot's status.
 */
#include "entry_points/quarve_ext_module.hpp"

#include "bindings/project_api_module.hpp"
#include "modeler/tables_module/export_outcome_class.hpp"
#include "modeler/tables_module/module_functions.hpp"
#include "modeler/tables_module/tables_session_class.hpp"
#include "modeler/tables_module/view_row_class.hpp"
#include "modeler/tables_module/view_type_class.hpp"
#include "pyapi/module_attributes.hpp"
#include "pyapi/module_exec.hpp"
#include "pyapi/python_error.hpp"
#include "pyapi/ref.hpp"

namespace quarve::entry_points {
namespace {

void add_class(PyObject* module, const char* name, pyapi::PyResult<pyapi::Borrowed> cls) {
    // The class arrives as a borrowed reference inside a result; it is unwrapped first, and
    // new_ref supplies an owned reference for the attribute call.
    pyapi::add_public_attribute(module, name, pyapi::value_or_raise(std::move(cls)).new_ref());
}

// The package manager's functions in a submodule of their own, reached only as an attribute.
void add_project_submodule(PyObject* module) {
    pyapi::Ref project = pyapi::Ref::checked(PyModule_New("quarve._quarve_ext.project"));
    // Filled before it is attached, so a failure here does not leave a partly filled `project` on
    // the parent module.
    bundra::py::add_project_api_functions(project.get());
    pyapi::add_public_attribute(module, "project", project);
}

} // namespace

int exec_quarve_ext_module(PyObject* module) {
    return pyapi::exec_module(module, [](PyObject* module) {
        add_class(module, "TablesSession", tables_module::tables_session_type_object());
        add_class(module, "ViewRow", tables_module::view_row_type_object());
        add_class(module, "ExportOutcome", tables_module::export_outcome_type_object());
        add_class(module, "ViewType", tables_module::view_type_type_object());
        tables_module::add_tables_functions(module);
        add_project_submodule(module);
    });
}

} // namespace quarve::entry_points
