#pragma once

#include "core/operations/build/kpar_build_error.hpp"

#include <expected>
#include <optional>
#include <string>

namespace bundra::cli {

// Where `build` writes and `publish` reads a project's archive when no path is given:
// `output/{name}-{version}.kpar` under the workspace root, or under `base` outside a workspace.
// The `output` directory is neither created nor checked. Fails as `default_kpar_file_name`.
std::expected<std::string, bundra::operations::KparBuildError>
default_build_output_path(const std::string& project_root, const std::optional<std::string>& workspace_root,
                          const std::string& base);

} // namespace bundra::cli
