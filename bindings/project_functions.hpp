#pragma once

#include "pyapi/python.hpp"

namespace bundra::py {

// The descriptions of the package manager's Python functions, one per function, each defined
// beside its body. The module frame adds them in its table's order.
PyMethodDef& init_local_file_method();
PyMethodDef& env_local_dir_method();
PyMethodDef& info_path_method();
PyMethodDef& model_roundtrip_method();
PyMethodDef& info_method();
PyMethodDef& versions_method();
PyMethodDef& lock_method();
PyMethodDef& sync_method();
PyMethodDef& root_method();
PyMethodDef& build_method();
PyMethodDef& sources_env_method();
PyMethodDef& sources_project_method();
PyMethodDef& add_method();
PyMethodDef& add_usage_method();
PyMethodDef& set_usage_constraint_method();
PyMethodDef& remove_method();
PyMethodDef& include_method();
PyMethodDef& exclude_method();
PyMethodDef& env_install_path_method();
PyMethodDef& env_projects_method();
PyMethodDef& discover_method();

} // namespace bundra::py
