/*
 * Logs a warning for the project and for the workspace that enclose a new project's target, taking
 * them either from the `RunContext` or from two upward walks. What is found never stops the run. A
 * failed project walk ends the check before the workspace is looked for.
 */
#include "bundra/commands/nested_project_warning.hpp"

#include "bundra/commands/command_error.hpp"
#include "core/config/discovery.hpp"
#include "core/model/relative_path.hpp"

#include "platform/log/logger.hpp"

namespace bundra::cli {

namespace {

constexpr std::string_view log_target = "bundra::commands::init";

void warn_project(std::string_view directory) {
    platform::log::warn(log_target, "found an existing project in one of target path's parent\n         directories `{}`",
                        directory);
}

void warn_workspace(std::string_view directory) {
    platform::log::warn(log_target, "found an existing workspace in one of target path's parent\n         directories "
                                    "`{}`;\nyou may want to add this project to the workspace",
                        directory);
}

} // namespace

CliResult warn_if_inside_project_or_workspace(const std::string& target, const RunContext& context) {
    if (model::check_unix_relative_path(target, {.allow_directory = true})) {
        if (context.project) warn_project(context.project->project_path);
        if (context.workspace) warn_workspace(context.workspace->root);
        return {};
    }
    auto project = config::discover_project(target);
    if (!project) return command_failure_from(project.error());
    // The result is an optional inside an expected, so a walk that succeeds but finds nothing
    // arrives here empty and stays silent.
    if (*project) warn_project(**project);
    auto workspace = config::discover_workspace(target);
    if (!workspace) return command_failure_from(workspace.error());
    if (*workspace) warn_workspace((*workspace)->root);
    return {};
}

} // namespace bundra::cli
