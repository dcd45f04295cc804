#pragma once

#include "core/config/workspace_info.hpp"
#include "core/operations/build/build_kpar.hpp"

#include <expected>
#include <string>
#include <vector>

namespace bundra::operations {

// One project's archive at `output_path`, with no workspace metamodel. A failed build leaves
// the output path as it was: an archive from an earlier build stays.
std::expected<project::LocalKparProject, KparBuildError> build_project_kpar(const project::LocalSrcProject& project,
                                                                            const std::string& output_path,
                                                                            const KparBuildOptions& options);

// Every project of the workspace, in file order, into `output_dir` under its default archive
// name, with the workspace's metamodel when it sets one. The first failure ends the build; the
// archives built before it stay. Projects with the same name and version share one file: the
// later one wins.
std::expected<std::vector<project::LocalKparProject>, KparBuildError>
build_workspace_kpars(const std::string& workspace_root, const config::WorkspaceInfo& workspace,
                      const std::string& output_dir, const KparBuildOptions& options);

} // namespace bundra::operations
