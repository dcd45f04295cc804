#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "pyapi/borrowed.hpp"
#include "pyapi/python_error.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarve::tables_module {

// The module `quarve_modeler_workspace`, compiled from the carried source under the file name
// `quarve_modeler_workspace.py` and executed once per process (which enters it in
// `sys.modules`). A failed load is not remembered: the next use tries again.
pyapi::PyResult<pyapi::Borrowed> workspace_module();

// One `Workspace` and what its `build()` gave.
struct WorkspaceBuild {
    pyapi::Ref workspace;
    bridge::Model model;
    bridge::Diagnostics diagnostics;
};

// `Workspace([Path, ...], sysml_source=, attach_comments=, stdlib_dir=).build()`, with the
// result checked to be a (`Model`, `Diagnostics`) pair. Any Python exception on the way comes
// back unchanged.
pyapi::PyResult<WorkspaceBuild> build_workspace(const std::vector<std::filesystem::path>& paths,
                                                const std::optional<std::string>& sysml_source,
                                                bool attach_comments,
                                                const std::optional<std::filesystem::path>& stdlib_dir);

// The ValueError for a NUL byte in one of the module's texts, or nothing.
pyapi::PyResult<void> check_no_nul(std::string_view text);

} // namespace quarve::tables_module
