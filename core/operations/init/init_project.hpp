#pragma once

#include "core/model/local_src_project_files.hpp"
#include "core/operations/init/init_error.hpp"
#include "core/operations/init/init_options.hpp"
#include "core/project/local_src_project.hpp"

#include <expected>
#include <optional>
#include <string>

namespace bundra::operations {

// Writes a new `.project.json` (the name, publisher, version and licence exactly as given) and a
// fresh `.meta.json` (empty index, created now) into the project's directory, which must exist.
// Unless `options` waive it, the version must be a Semantic Version and the licence an SPDX expression;
// both are checked before anything is written. Neither file is overwritten: an existing
// `.project.json` stops before any write, an existing `.meta.json` after `.project.json` was
// written (which then stays).
std::expected<void, InitError> init_project(std::string name, std::optional<std::string> publisher, std::string version,
                                            std::optional<std::string> license, const InitOptions& options,
                                            const model::LocalSrcProject& project);

// `init_project` with both checks on, for a project at `directory`; gives that project.
std::expected<project::LocalSrcProject, InitError>
init_local_src_project(std::string name, std::optional<std::string> publisher, std::string version,
                       std::optional<std::string> license, std::string directory);

} // namespace bundra::operations
