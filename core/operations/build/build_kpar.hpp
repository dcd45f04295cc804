#pragma once

#include "core/operations/build/kpar_build_error.hpp"
#include "core/operations/build/kpar_build_options.hpp"
#include "core/project/local_kpar_project.hpp"
#include "core/project/local_src_project.hpp"
#include "platform/time/instant.hpp"

#include <expected>
#include <optional>
#include <string>

namespace bundra::operations {

// Builds a `.kpar` archive at `output_path` from the project directory: every source that
// `.meta.json` names (under its path as written, in first-appearance order), README.md,
// CHANGELOG.md and the licence texts under LICENSES/ where present, then `.project.json` and
// `.meta.json` serialised afresh. The archived metadata carries a new SHA-256 `checksum` of
// every source and either a rebuilt `index` (`options.update_index`) or the kept one, checked against
// the sources; in a workspace build it takes the workspace metamodel when it sets none. Every
// entry bears `build_time`, so equal inputs and times give equal bytes. The project's own files
// are only read.
//
// The archive is written beside the output path and moved onto it only once complete: a failed
// build leaves whatever was at `output_path` as it was and leaves no partial file behind.
std::expected<project::LocalKparProject, KparBuildError>
build_kpar(const project::LocalSrcProject& project, const std::string& output_path, const KparBuildOptions& options,
           const std::optional<std::string>& workspace_metamodel,
           platform::time::Instant build_time = platform::time::Instant::now());

} // namespace bundra::operations
