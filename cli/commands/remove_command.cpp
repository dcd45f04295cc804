/*
 * Removes a usage from the current project and brings what depends on it into line. Both commands
 * drop the usage, log what went and, unless locking is turned off, update the lockfile and pass
 * the resulting lock on to be synced. They differ in the key: one takes an IRI and also edits the
 * source recorded in the configuration file, the other takes publisher and name and leaves that
 * file alone.
 */
#include "cli/commands/remove_command.hpp"

#include "cli/commands/cli_error.hpp"
#include "cli/commands/config_source_record.hpp"
#include "cli/commands/lock_and_sync_after_add.hpp"
#include "cli/commands/log_targets.hpp"
#include "cli/output/terminal_styles.hpp"
#include "core/model/backticked_list.hpp"
#include "core/model/project_iri.hpp"
#include "core/operations/provided_projects.hpp"
#include "core/operations/usage/removal_lock_update.hpp"
#include "core/operations/usage/remove_usage.hpp"

#include "core/operations/lock/project_lock.hpp"
#include "platform/log/logger.hpp"

#include <fmt/format.h>

namespace bundra::cli {

namespace {

using Usage = model::InterchangeProjectUsageRaw;

// What a removed usage was, after the "Removed" verb.
std::string removed_usage_text(const Usage& usage) {
    // Tries each known form in turn; a resource without a version constraint shows just its
    // identifier.
    if (const auto* resource = std::get_if<Usage::Resource>(&usage.form)) {
        if (!resource->version_constraint) return fmt::format("`{}`", resource->resource);
        return fmt::format("`{}` with version constraints `{}`", resource->resource, *resource->version_constraint);
    }
    if (const auto* dir = std::get_if<Usage::Directory>(&usage.form))
        return fmt::format("`{}/{}` (path `{}`)", dir->publisher, dir->name, dir->dir);
    if (const auto* kpar = std::get_if<Usage::KparPath>(&usage.form))
        return fmt::format("`{}/{}` (path `{}`)", kpar->publisher, kpar->name, kpar->kpar_path);
    // Only the unknown form is left here, and std::get throws for anything else, so a new form
    // needs its own branch above. The message lists the object's keys without their values.
    std::vector<std::string> keys;
    for (const auto& [key, value] : std::get<Usage::Unknown>(usage.form).object)
        keys.push_back(key);
    return "unrecognized usage with " + model::join_backticked_list(keys);
}

void cli_remove_report(const std::vector<Usage>& removed) {
    for (const Usage& usage : removed)
        platform::log::info(operations::log_targets::bundra_remove, "{} {}", header_verb("Removed"),
                            removed_usage_text(usage));
}

// The lockfile without the projects only the removed usage `iri` reached (or a new lock as
// `relock` asks when there was none), then the environment synced to it as `relock` says.
CliResult cli_remove_update_lock(const std::string& iri, const UsageChangeRelock& relock,
                                 operations::RunContext& context, const operations::RunResources& resources) {
    auto update = bundra::operations::update_lockfile_after_removal(relock.lock.project_root, iri);
    if (!update) return std::unexpected(platform::error_ptr(std::move(update.error())));
    using Update = bundra::operations::RemovalLockUpdate;
    // Filled by exactly one of the branches below, which the dereference at the end relies on.
    std::optional<lock::Lock> lock;
    if (std::holds_alternative<Update::NoLockfile>(*update)) {
        // With no lockfile to trim, a new one is written by locking the whole project with the
        // caller's options.
        const auto provided = operations::provided_projects_table(relock.lock.options.include_std);
        auto locked = operations::write_project_lock(relock.lock, {context, resources, provided});
        if (!locked) return std::unexpected(std::move(locked.error()));
        lock = std::move(*locked);
    } else {
        std::visit(
            [&]<class V>(V& outcome) {
                // if constexpr drops this statement for NoLockfile at compile time, so that type
                // needs no lock member; every other outcome must have one.
                if constexpr (!std::is_same_v<V, Update::NoLockfile>) lock = std::move(outcome.lock);
            },
            *update);
    }
    return sync_after_usage_change(*lock, relock, context, resources);
}

// How a removal `args` asks for relocks the project at `project_root` under `config` and syncs.
template <class RemoveArgs>
UsageChangeRelock removal_relock(const RemoveArgs& args, const config::Config& config, const std::string& project_root,
                                 const operations::RunContext& context) {
    // The braces fill UsageChangeRelock by position: the nested group holds what locking needs,
    // then come the sync switch and its options.
    return {{args.resolution_options, config, project_root, operations::workspace_iris_of_project(context, project_root)},
            args.flags.no_sync,
            args.flags.sync_options};
}

} // namespace

CliResult cli_remove_command(platform::iri::Iri iri, const command_args::Remove& args, operations::RunContext context,
                             config::Config config, const GlobalOptions& globals, const operations::RunResources& resources) {
    if (!context.project) return std::unexpected(platform::error_ptr(CliError(CliError::MissingProjectCurrentDir{})));
    const std::string project_root = context.project->project_path;
    const std::optional<std::string> config_file = source_config_file(globals, project_root);

    // The usage goes first; if the lock step below fails, the removal is not undone here and the
    // configuration file stays unedited.
    auto removed = bundra::operations::remove_usage(*context.project, iri.as_str());
    if (!removed) return std::unexpected(platform::error_ptr(std::move(removed.error())));
    cli_remove_report(*removed);
    if (!args.flags.no_lock) {
        auto updated =
            cli_remove_update_lock(iri.as_str(), removal_relock(args, config, project_root, context), context, resources);
        if (!updated) return updated;
    }
    // Reached with no_lock too, since that flag skips only locking and syncing. An empty
    // config_file means there is no file to edit.
    if (!config_file) return {};
    if (auto edited = remove_project_source_from_config(*config_file, iri.as_str(),
                                                             source_config_file_reach(globals)); !edited)
        return std::unexpected(platform::error_ptr(std::move(edited.error())));
    return {};
}

CliResult cli_remove_by_name_command(const ExperimentalRemove& args, operations::RunContext context, config::Config config,
                                     const operations::RunResources& resources) {
    if (!context.project) return std::unexpected(platform::error_ptr(CliError(CliError::MissingProjectCurrentDir{})));
    const std::string project_root = context.project->project_path;
    auto removed = bundra::operations::remove_typed_usage(*context.project, args.publisher, args.name);
    if (!removed) return std::unexpected(platform::error_ptr(std::move(removed.error())));
    cli_remove_report(*removed);
    // Skipping the lock also skips the sync, which works from the lock.
    if (args.flags.no_lock) return {};
    // The lock update takes the removed usage as an IRI, so one is built from the publisher and
    // name.
    return cli_remove_update_lock(model::project_iri_from_publisher_name(args.publisher, args.name),
                                  removal_relock(args, config, project_root, context), context, resources);
}

} // namespace bundra::cli
