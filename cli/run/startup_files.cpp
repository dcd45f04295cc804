/*
 * Thin entry points for the files read at startup, which pass the configuration text and the
 * environment directory on to the core library.
 */
#include "cli/run/startup_files.hpp"

#include "core/config/config_toml.hpp"
#include "core/env/project_env_open.hpp"
#include "core/env/obsolete_env_dir.hpp"

namespace bundra::cli {

std::expected<config::Config, platform::toml::TomlError> parse_cli_config_sections(std::string text) {
    return config::parse_config_toml(std::move(text));
}

std::expected<std::optional<env::LocalDirectoryEnvironment>, env::EnvMetadataReadError>
open_existing_local_env(std::string path) {
    // Warns before opening, so the warning appears even when the open fails.
    env::warn_obsolete_env_dir(path);
    return env::open_project_env(path);
}

} // namespace bundra::cli
