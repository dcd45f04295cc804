/*
 * Picks the project's path if there is one, otherwise the current directory.
 */
#include "cli/commands/project_root_or_current.hpp"

namespace bundra::cli {

std::string project_root_or_current(const operations::RunContext& context) {
    return context.project ? context.project->project_path : context.current_dir;
}

} // namespace bundra::cli
