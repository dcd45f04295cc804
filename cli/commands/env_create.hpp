#pragma once

#include "core/env/local_directory_env.hpp"
#include "platform/error/error.hpp"

#include <expected>
#include <optional>
#include <string>

namespace bundra::cli {

// Creates the empty environment `path` (`.bundra` under a base directory; the parent must exist)
// and returns it ready to install into. Anything already at `path` is refused untouched. Over a
// symbolic link leading nowhere (at `path` or its `env.toml`) the failure is told once, with one
// hint line on how out.
std::expected<env::LocalDirectoryEnvironment, platform::ErrorPtr> cli_env_create(std::string path);

// Where a new environment goes: `.bundra` under the first of `first`, `second` and `fallback`
// that is present.
std::string new_env_path(const std::optional<std::string>& first, const std::optional<std::string>& second,
                         const std::string& fallback);

// `env` when given; otherwise a new environment in `.bundra` under the first of `first`,
// `second` and `fallback` that is present.
std::expected<env::LocalDirectoryEnvironment, platform::ErrorPtr>
open_or_create_env(std::optional<env::LocalDirectoryEnvironment> env, const std::optional<std::string>& first,
                   const std::optional<std::string>& second, const std::string& fallback);

// The same for a command that looked for the environment (`found`) when it started: an
// environment another process made since then is used rather than refused.
std::expected<env::LocalDirectoryEnvironment, platform::ErrorPtr>
open_found_or_create_env(std::optional<env::LocalDirectoryEnvironment> found, const std::optional<std::string>& first,
                         const std::optional<std::string>& second, const std::string& fallback);

} // namespace bundra::cli
