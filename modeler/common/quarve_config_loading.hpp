#pragma once

#include "modeler/common/quarve_config.hpp"
#include "modeler/common/quarve_config_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quarve::common {

// A merged configuration and where its project-level part came from. Relative paths in it count
// from `project_dir`, or from the current directory when that is absent.
struct LoadedConfig {
    QuarveConfig config;
    std::optional<std::string> project_dir; // the directory of the discovered project-level file
    std::optional<std::string> config_file; // that file, or the explicit file as given
};

// The user-wide files, then the project-level file found above `start_dir` and the
// `quarve.user.toml` beside a project-level `quarve.toml`, each merged over the ones before.
// Nothing when no file exists at all.
std::expected<std::optional<LoadedConfig>, ConfigError> load_merged_config(std::string_view start_dir);

// The named file alone; a missing file is an error.
std::expected<LoadedConfig, ConfigError> load_explicit_config(std::string_view path);

} // namespace quarve::common
