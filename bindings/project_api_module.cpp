/*
 * Publishes a fixed set of method descriptions, each defined elsewhere, as the functions of one
 * module object, together with a constant. The filling step works on whatever module it is given,
 * and the execution slot only wraps it, so a name added to the table appears in every module
 * filled this way.
 */
#include "bindings/project_api_module.hpp"

#include "bindings/project_functions.hpp"
#include "bindings/registered_errors.hpp"
#include "bindings/run_cli_function.hpp"

#include "pyapi/module_attributes.hpp"
#include "pyapi/module_exec.hpp"
#include "pyapi/ref.hpp"

namespace bundra::py {
namespace {

constexpr const char* default_env_name = ".bundra";

// A name that cannot join `__all__` is a bug of this module's filling step, not a user error.
void add_function(PyObject* module, PyMethodDef& description) {
    pyapi::add_public_function(module, description, pyapi::AllAppendFailure::internal_error);
}

} // namespace

void add_project_api_functions(PyObject* module) {
    add_function(module, register_errors_method);
    // A CPython function object keeps a pointer to its PyMethodDef, so the table holds addresses
    // of the descriptions themselves and never local copies.
    for (PyMethodDef* method : {
             &run_cli_method,         &render_long_help_method,     &init_local_file_method(),
             &env_local_dir_method(), &info_path_method(),            &model_roundtrip_method(),
             &info_method(),          &versions_method(),             &lock_method(),
             &sync_method(),          &root_method(),                 &build_method(),
             &sources_env_method(),   &sources_project_method(),      &add_method(),
             &add_usage_method(),     &set_usage_constraint_method(), &remove_method(),
             &include_method(),       &exclude_method(),              &env_install_path_method(),
             &env_projects_method(),  &discover_method(),
         })
        add_function(module, *method);
    pyapi::add_public_attribute(module, "DEFAULT_ENV_NAME", pyapi::str(default_env_name),
                                pyapi::AllAppendFailure::internal_error);
}

// The interpreter reads the int result of an execution slot and cannot take a C++ exception, so
// the throwing fill step goes through `exec_module`.
int exec_bundra_core_module(PyObject* module) { return pyapi::exec_module(module, add_project_api_functions); }

} // namespace bundra::py
