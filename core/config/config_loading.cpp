#include "core/config/config_loading.hpp"

#include "core/config/config_toml.hpp"
#include "core/config/project_write_roots.hpp"
#include "core/config/user_config_file.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/fs/link_target.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/read_through_links.hpp"

namespace bundra::config {
namespace {

std::expected<Config, ConfigError> parse_config_file(std::string_view path, std::string text) {
    auto config = parse_config_toml(std::move(text));
    if (!config) return std::unexpected(ConfigError::toml_edit(std::string(path), std::move(config.error())));
    return std::move(*config);
}

// The project's own `bundra.toml`, read as a write of it goes: a link in its name is followed only
// within the project's write roots, and only to a regular file. Nothing there (or a link within
// the roots that dangles), or an entry that is neither a file nor a link, gives an empty Config.
std::expected<Config, ConfigError> read_project_config_file(std::string_view path) {
    auto present = platform::fs::fs_is_file_or_link(path);
    if (!present) return std::unexpected(ConfigError::io(std::move(present.error())));
    if (!*present) return Config{};
    const std::string project_dir(platform::fs::parent(path).value_or(""));
    auto text = platform::fs::fs_read_to_string_through_links(path, [&] { return project_write_roots(project_dir); });
    if (!text) {
        if (text.error().error().kind() == platform::ErrorKind::NotFound) return Config{};
        return std::unexpected(ConfigError::io(std::move(text.error())));
    }
    return parse_config_file(path, std::move(*text));
}

// The command line's refusal of a project `bundra.toml` leading outside the project says how out,
// `--no-config` among the ways. (The user-wide file is read wherever it leads: never refused.)
ConfigError with_way_out(ConfigError error) {
    if (error.kind() != ConfigError::Kind::Io || !platform::fs::is_link_refusal(*error.io_error())) return error;
    return ConfigError::io(platform::fs::link_refusal_with_hint(
        *error.io_error(), error.io_error()->kind(),
        "remove the link or point it inside the project, or pass `--no-config` to read no configuration file"));
}

} // namespace

AutomaticConfigFiles AutomaticConfigFiles::for_project_dir(std::string_view project_dir) {
    return {user_config_file(), platform::fs::join(project_dir, "bundra.toml")};
}

std::expected<Config, ConfigError> read_config_file(std::string_view path) {
    auto is_file = platform::fs::fs_is_file(path);
    if (!is_file) return std::unexpected(ConfigError::io(std::move(is_file.error())));
    if (!*is_file) return Config{};
    auto text = platform::fs::fs_read_to_string(path);
    if (!text) return std::unexpected(ConfigError::io(std::move(text.error())));
    return parse_config_file(path, std::move(*text));
}

std::expected<Config, ConfigError> load_automatic_config(const AutomaticConfigFiles& files) {
    Config user;
    if (files.user_file) {
        auto read = read_config_file(*files.user_file);
        if (!read) return read;
        user = std::move(*read);
    }
    auto project = read_project_config_file(files.project_file);
    if (!project) return project;
    return extend_config(std::move(user), std::move(*project));
}

std::expected<Config, ConfigError> load_config(std::string_view project_dir) {
    return load_automatic_config(AutomaticConfigFiles::for_project_dir(project_dir));
}

std::expected<Config, ConfigError> load_command_line_config(const ConfigFileOptions& options,
                                                            const AutomaticConfigFiles& files) {
    // The automatic files are read first, so their failure is the one reported when both fail.
    Config automatic;
    if (!options.no_config) {
        auto read = load_automatic_config(files);
        if (!read) return std::unexpected(with_way_out(std::move(read.error())));
        automatic = std::move(*read);
    }
    Config explicit_part;
    if (options.config_file) {
        auto read = read_config_file(*options.config_file);
        if (!read) return read;
        explicit_part = std::move(*read);
    }
    return extend_config(std::move(explicit_part), std::move(automatic));
}

} // namespace bundra::config
