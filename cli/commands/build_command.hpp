#pragma once

#include "cli/commands/cli_result.hpp"
#include "core/config/workspace_info.hpp"
#include "core/operations/build/kpar_build_options.hpp"
#include "core/project/local_src_project.hpp"

#include <string>

namespace bundra::cli {

// Builds `project` into the archive `output_path`; a path-usage failure gets the
// `--allow-path-usage` hint. An archive that was at the path before the run stays as it was.
CliResult cli_build_project(std::string output_path, const operations::KparBuildOptions& options,
                            project::LocalSrcProject project);

// Builds every project of the workspace into `output_dir`, in order; the first failure stops.
CliResult cli_build_workspace(const std::string& output_dir, const operations::KparBuildOptions& options,
                            const config::LocalWorkspace& workspace);

} // namespace bundra::cli
