#pragma once

#include "bundra/commands/run_context.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace bundra::cli {

// The command line's source paths (relative to the current directory, or absolute) as the
// project-relative `/` paths that `.meta.json` records. A path outside the project is passed on
// as given, for the project's own confinement to refuse.
std::vector<std::string> project_source_paths(const std::vector<std::filesystem::path>& paths,
                                              const RunContext& context);

} // namespace bundra::cli
