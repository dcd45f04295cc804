#pragma once

#include "core/operations/run_context.hpp"
#include "platform/error/error.hpp"

#include <expected>
#include <string_view>

namespace bundra::cli {

// Warns when the directory `target` lies inside an existing project or workspace. A plain
// relative path is judged by what the run discovered from the current directory; any other path
// is walked up from itself. Fails only when the walk cannot examine a path or a found
// `.workspace.json` cannot be read.
std::expected<void, platform::ErrorPtr> warn_if_inside_project_or_workspace(std::string_view target,
                                                                            const operations::RunContext& context);

} // namespace bundra::cli
