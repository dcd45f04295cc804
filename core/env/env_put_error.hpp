#pragma once

#include "core/model/env_put_project_error.hpp"
#include "core/model/project_copy_error.hpp"

namespace bundra::env {

// Writing one project into the environment and its copy step have one error type each, shared
// with the install messages.
using EnvPutError = model::EnvPutProjectError;
using CopyProjectError = model::ProjectCopyError;

} // namespace bundra::env
