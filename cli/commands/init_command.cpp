/*
 * Prepares the target directory and passes it to the project initialiser. The order matters: a
 * given path is created first, then checked for lying inside another project or workspace, and
 * only then used for a name, since canonicalising needs an existing directory. A directory created
 * here stays when a later step fails.
 */
#include "cli/commands/init_command.hpp"

#include "cli/commands/cli_error.hpp"
#include "cli/commands/command_error.hpp"
#include "cli/commands/target_location_warning.hpp"
#include "core/operations/init/init_project.hpp"

#include "platform/fs/fs_ops.hpp"

#include <fmt/format.h>

#include <filesystem>

namespace bundra::cli {

namespace {

// The last component of the canonical target directory.
std::expected<std::string, platform::ErrorPtr> name_from_directory(const std::string& target) {
    // Canonicalising comes first so that `.` yields a real name: run in `/work/demo`, it gives
    // `demo`.
    auto canonical = platform::fs::fs_canonicalize(target);
    if (!canonical) return command_failure_from(canonical.error());
    const std::string name = std::filesystem::path(*canonical).filename().string();
    // A root such as `/` has no last component, so no name can be taken from it.
    if (name.empty())
        return command_failure_from(CliError(CliError::InvalidDirectory{fmt::format("path `{}` is not a directory", target)}));
    return name;
}

} // namespace

CliResult cli_init_command(const command_args::Init& args, operations::RunContext context) {
    const std::string target = args.path.value_or(".");
    if (args.path) {
        if (auto created = platform::fs::fs_create_dir_all(target); !created) return command_failure_from(created.error());
    }
    if (auto checked = warn_if_inside_project_or_workspace(target, context); !checked) return checked;
    std::string name;
    if (args.name) {
        name = *args.name;
    } else {
        auto from_directory = name_from_directory(target);
        if (!from_directory) return std::unexpected(from_directory.error());
        name = std::move(*from_directory);
    }
    auto created =
        bundra::operations::init_project(std::move(name), args.publisher, args.version.value_or("0.0.1"), args.license,
                                         args.init_options, project::LocalSrcProject::at(target));
    if (!created) return command_failure_from(created.error());
    return {};
}

} // namespace bundra::cli
