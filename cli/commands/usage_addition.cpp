/*
 * Adds a usage to the current project, then locks and syncs, undoing the edit if that fails. The
 * order matters: the project file's text is saved first, then the usage is added, then lock and
 * sync run, and a failure there writes the saved text back. When locking is turned off, or the add
 * changes nothing, the later steps are skipped.
 */
#include "cli/commands/usage_addition.hpp"

#include "cli/commands/cli_error.hpp"
#include "cli/commands/lock_and_sync_after_add.hpp"
#include "cli/commands/log_targets.hpp"
#include "cli/commands/stdlib_iris.hpp"
#include "core/model/project_file_limit.hpp"
#include "core/operations/lock/project_lock.hpp"
#include "core/project/project_file_reader.hpp"
#include "core/project/project_file_writer.hpp"
#include "core/operations/usage/add_usage.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/log/logger.hpp"
#include "platform/log/style.hpp"

namespace bundra::cli {

namespace {

void note_stdlib_usage(const model::InterchangeProjectUsageRaw& usage) {
    // A usage in another form gives null here and gets no note.
    const auto* resource = std::get_if<model::InterchangeProjectUsageRaw::Resource>(&usage.form);
    if (!resource || !stdlib_iri_set().contains(resource->resource)) return;
    if (!platform::log::passes(platform::log::Level::Info, platform::log::max_level())) return;
    platform::log::info(log_targets::add, "{}: SysMLv2/KerML standard libraries will not be installed during sync",
                        platform::log::Style::bold_green().apply("note"));
}

} // namespace

CliResult add_usage_and_relock(const UsageAdditionRequest& request, operations::RunContext context,
                               const operations::RunResources& resources) {
    const auto& [usage, note_stdlib, flags, options, config] = request;
    if (!context.project) return std::unexpected(platform::error_ptr(CliError(CliError::MissingProjectCurrentDir{})));
    const project::LocalSrcProject project = *context.project;
    // No saved copy is needed on this path, since no step after the add can fail.
    if (flags.no_lock) {
        if (auto added = bundra::operations::add_usage(project, usage); !added)
            return std::unexpected(platform::error_ptr(std::move(added.error())));
        return {};
    }

    const std::string info_path = platform::fs::join(project.project_path, ".project.json");
    // Read before the add, because the rollback below needs the file's earlier content.
    auto before = project::read_project_file_text(info_path, model::project_file_limit());
    if (!before) return std::unexpected(platform::error_ptr(std::move(before.error())));
    auto added = bundra::operations::add_usage(project, usage);
    if (!added) return std::unexpected(platform::error_ptr(std::move(added.error())));
    // False means the project file was left as it was, so there is nothing to lock or restore.
    if (!*added) return {};
    if (note_stdlib && !options.include_std) note_stdlib_usage(usage);

    const UsageChangeRelock relock{
        {options, config, project.project_path,
         operations::workspace_iris_of_member_dir(context, project.project_path)},
        flags.no_sync,
        flags.sync_options};
    auto relocked = lock_and_sync_after_add(relock, context, resources);
    if (relocked) return {};
    // Only the usage is taken back: a lockfile the lock already wrote stays, as does the
    // environment, so the next sync or lock starts from what was done.
    if (auto restored = project::replace_file_content(info_path, *before); !restored)
        return std::unexpected(platform::error_ptr(std::move(restored.error())));
    // The file is back as it was, so the caller gets the original lock or sync error; a failed
    // restore has already returned its own error instead.
    return relocked;
}

} // namespace bundra::cli
