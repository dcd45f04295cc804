#pragma once

#include "core/env/local_directory_env.hpp"
#include "core/model/env_create_error.hpp"

#include <expected>
#include <string>

namespace bundra::cli {

// Creates the empty environment `path` (`.bundra` under a base directory; the parent must exist)
// and returns it ready to install into. Anything already at `path` is refused untouched.
std::expected<env::LocalDirectoryEnvironment, model::EnvCreateError> cli_env_create(std::string path);

} // namespace bundra::cli
