#pragma once

#include "core/model/project_path_error.hpp"

namespace bundra::env {

// A path refused under the environment directory. It is the same refusal, with the same reasons,
// as under a project directory, so an environment that reads one of its own project directories
// passes the project's path error on unchanged.
using EnvPathError = model::ProjectPathError;

} // namespace bundra::env
