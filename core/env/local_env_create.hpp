#pragma once

#include "core/env/local_directory_env.hpp"
#include "core/model/env_create_error.hpp"

#include <expected>
#include <string>

namespace bundra::env {

// Creates an empty local environment: the directory `path` (one level; its parent must exist)
// and its `env.toml` with a new manifest. Anything already at `path`, even a link, is refused
// before anything is touched. The directory is made under a private name beside `path`, filled,
// then renamed to `path` (never over anything), so it appears with its `env.toml` or not at all;
// what a killed creation left beside it is removed by the next one. Announces itself with a
// "Creating env" progress line.
std::expected<LocalDirectoryEnvironment, model::EnvCreateError> create_local_env(std::string path);

// For a command that looked for the environment and found none: creates it, or, when another
// process made it meanwhile (a directory of its own, not a link, holding `env.toml`), opens that
// one as the project's environment. Anything else at `path` is refused as above.
std::expected<LocalDirectoryEnvironment, model::EnvCreateError> create_or_join_local_env(std::string path);

} // namespace bundra::env
