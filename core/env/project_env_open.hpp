#pragma once

#include "core/env/env_metadata_read_error.hpp"
#include "core/env/local_directory_env.hpp"

#include <expected>
#include <optional>
#include <string>

namespace bundra::env {

// The project's environment in the directory `path` (its `.bundra`), held (`hold_env_dir_at`)
// and its `env.toml` read through that descriptor, a link there followed only within the
// project's write roots: one leading elsewhere is refused before a byte is read, so no line of
// it can reach a message. None when there is no such directory or it holds no `env.toml`.
std::expected<std::optional<LocalDirectoryEnvironment>, EnvMetadataReadError> open_project_env(const std::string& path);

} // namespace bundra::env
