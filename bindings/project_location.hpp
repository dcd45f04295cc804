#pragma once

#include "core/config/workspace_info.hpp"
#include "core/env/local_directory_env.hpp"
#include "pyapi/python_error.hpp"

#include <optional>
#include <string>

namespace bundra::py {

// The project enclosing a path, as the lock and sync functions locate it.
struct LocatedProject {
    std::string path; // the given path, canonical
    std::optional<config::LocalWorkspace> workspace;
    std::string project_root; // the nearest directory at or above `path` with a project file
    std::optional<env::LocalDirectoryEnvironment> env;
};

// `.bundra` in the workspace root when there is one, else in the project root.
std::string environment_dir(const LocatedProject& located);

// Finds the project, the enclosing workspace and the existing environment (a `.bundra` without
// `env.toml` is none). Runs with the interpreter lock released; a failure is the registered
// `project` class, made with the lock taken for that moment. Nothing is created or changed.
pyapi::PyResult<LocatedProject> locate_project_and_env(const std::string& path);

} // namespace bundra::py
