#include "cli/run/startup_files.hpp"

#include "core/config/config_toml.hpp"
#include "core/env/env_toml_reader.hpp"
#include "core/env/obsolete_env_dir.hpp"
#include "platform/fs/fs_ops.hpp"

namespace bundra::cli {

std::expected<config::Config, platform::toml::TomlError> parse_cli_config_sections(std::string text) {
    return config::parse_config_toml(std::move(text));
}

std::expected<std::optional<env::LocalDirectoryEnvironment>, env::EnvMetadataReadError>
open_existing_local_env(std::string path) {
    env::warn_obsolete_env_dir(path);
    std::string manifest_path = env::env_toml_path(path);
    auto text = platform::fs::fs_read_to_string(manifest_path);
    if (!text) {
        if (text.error().error().kind() == platform::ErrorKind::NotFound) return std::nullopt;
        return std::unexpected(env::EnvMetadataReadError::Io{std::move(text.error())});
    }
    auto read = env::read_env_toml(std::move(*text));
    if (!read)
        return std::unexpected(env::EnvMetadataReadError::Parse{std::move(read.error()), std::move(manifest_path)});
    auto root = env::env_root_path(path);
    if (!root) return std::unexpected(env::EnvMetadataReadError::Io{std::move(root.error())});
    return env::LocalDirectoryEnvironment{std::move(*root), std::move(read->manifest), std::move(read->written_text)};
}

} // namespace bundra::cli
