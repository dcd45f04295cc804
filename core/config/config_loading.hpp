#pragma once

#include "core/config/config.hpp"
#include "core/config/config_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace bundra::config {

// The two files that are read without being named: the user-wide one (if there is a home) and
// `bundra.toml` in the project directory.
struct AutomaticConfigFiles {
    std::optional<std::string> user_file;
    std::string project_file;

    // The project file is `project_dir` as written joined with `bundra.toml`, so messages show
    // `./bundra.toml` for `.`.
    static AutomaticConfigFiles for_project_dir(std::string_view project_dir);
};

// The command line's choice of configuration files (`--config-file`, `--no-config`); the
// parser fills them from the options or their environment variables.
struct ConfigFileOptions {
    std::optional<std::string> config_file;
    bool no_config = false;
};

// One file the user named, read where its links lead: a missing path or one that is no regular
// file gives an empty Config.
std::expected<Config, ConfigError> read_config_file(std::string_view path);

// The user-wide file, then the project file; the first failure ends the load. The project file is
// read only where a write of it would go (a link within the project's write roots, to a file).
std::expected<Config, ConfigError> load_automatic_config(const AutomaticConfigFiles& files);

// The automatic files of this process for `project_dir`.
std::expected<Config, ConfigError> load_config(std::string_view project_dir);

// The configuration of a command-line run: the explicit file's entries first, then the automatic
// files' unless `no_config` is set (then they are not touched at all). A project file refused
// for leading outside the project adds a hint line naming `--no-config`.
std::expected<Config, ConfigError> load_command_line_config(const ConfigFileOptions& options,
                                                            const AutomaticConfigFiles& files);

} // namespace bundra::config
