#pragma once

#include "core/config/config.hpp"
#include "core/env/env_metadata_read_error.hpp"
#include "core/env/local_directory_env.hpp"
#include "platform/toml/toml_error.hpp"

#include <expected>
#include <optional>
#include <string>

namespace bundra::cli {

// The `project` and `index` sections of one `bundra.toml` text; other keys are ignored.
std::expected<config::Config, platform::toml::TomlError> parse_cli_config_sections(std::string text);

// The environment in the directory `path` (normally ending in `.bundra`), or none when it holds
// no `env.toml` (`env::open_project_env`). Warns about an obsolete environment directory beside
// it first.
std::expected<std::optional<env::LocalDirectoryEnvironment>, env::EnvMetadataReadError>
open_existing_local_env(std::string path);

} // namespace bundra::cli
