#pragma once

#include "core/env/local_directory_env.hpp"
#include "core/model/env_create_error.hpp"

#include <expected>
#include <string>

namespace bundra::env {

// Creates an empty local environment: the directory `path` (one level; its parent must exist)
// and its `env.toml` with a new manifest. Anything already at `path`, even a link, is refused
// before anything is touched; a failure later leaves what was made so far. Announces itself
// with a "Creating env" progress line.
std::expected<LocalDirectoryEnvironment, model::EnvCreateError> create_local_env(std::string path);

} // namespace bundra::env
