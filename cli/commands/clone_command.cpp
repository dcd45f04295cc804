/*
 * Runs the clone command from target check to installed dependencies. The target directory is made
 * ready first, then `clone_project_into` copies the project in, and unless dependencies are turned
 * off the copy is locked, its lockfile written and its environment synced. The order matters: a
 * failed copy clears the target, which is acceptable only because the target was found empty or
 * newly created beforehand. The `ClonedProject` returned by the copy step carries the target, the
 * locator and the standard library choice into locking.
 */
#include "cli/commands/clone_command.hpp"

#include "cli/commands/cli_result.hpp"
#include "cli/commands/clone_project_selection.hpp"
#include "cli/commands/env_create.hpp"
#include "cli/commands/log_targets.hpp"
#include "cli/commands/sync_cli_result.hpp"
#include "cli/commands/target_location_warning.hpp"
#include "core/env/clear_dir_contents.hpp"
#include "core/lock/lockfile_io.hpp"
#include "core/model/lock_projects_error.hpp"
#include "core/operations/lock/command_resolver.hpp"
#include "core/operations/lock/command_resolver_lock.hpp"
#include "core/operations/lock/config_overrides.hpp"
#include "core/operations/lock/lock_request.hpp"
#include "core/operations/provided_projects.hpp"
#include "core/operations/sync/run_sync.hpp"
#include "core/operations/sync/sync_storages.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/log/logger.hpp"
#include "platform/log/style.hpp"

#include <fmt/format.h>

#include <dirent.h>
#include <cerrno>
#include <memory>
#include <variant>

namespace bundra::cli {
namespace {

// The target must be an empty directory; a missing one is created with its parents.
CliResult prepare_target(const std::string& target, const std::string& absolute) {
    // The handle closes itself on each return below. Opening the directory also tells the cases
    // apart: success means there is something to scan, and otherwise `errno` says whether the
    // target is missing, is not a directory or can't be opened.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(target.c_str()), ::closedir);
    if (!dir) {
        // Saved at once, because later calls may overwrite `errno`.
        const int code = errno;
        if (code == ENOENT) {
            if (auto created = platform::fs::fs_create_dir_all(absolute); !created)
                return std::unexpected(platform::error_ptr(std::move(created.error())));
            // A directory that was just created has no entries to look for, so the scan is
            // skipped.
            return {};
        }
        if (code == ENOTDIR)
            return std::unexpected(message_error(fmt::format("target path `{}` is not a directory", absolute)));
        return std::unexpected(
            message_error(fmt::format("failed to get metadata for `{}`: {}", absolute,
                                      platform::error_kind_description(platform::error_kind_from_errno(code)))));
    }
    // `readdir` returns null both at the end of the directory and on failure, and leaves `errno`
    // unchanged at the end. Clearing it first is what lets the check after the loop tell the two
    // apart.
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        // These two entries are present even in an empty directory. The first other name, hidden
        // files included, ends the scan with an error.
        if (name == "." || name == "..") continue;
        return std::unexpected(message_error(fmt::format("target directory not empty: `{}`", absolute)));
    }
    if (errno != 0) return std::unexpected(message_error(fmt::format("target directory not empty: `{}`", absolute)));
    return {};
}

// Tells the user that sync will leave out provided packages, but only if the lock holds a project
// with at least one identifier in the provided table. It reads the lock and changes nothing, and
// must run before the lock is moved into its canonical form.
void note_provided_dependencies(const lock::Lock& lock, const bundra::operations::ProvidedProjects& provided) {
    if (provided.empty()) return;
    const bool uses_provided = std::ranges::any_of(lock.projects, [&](const lock::Project& project) {
        return std::ranges::any_of(project.identifiers,
                                   [&](const std::string_view iri) { return provided.contains(std::string(iri)); });
    });
    if (!uses_provided) return;
    platform::log::info(log_targets::clone,
                        "{}: SysMLv2/KerML standard library packages will not be installed during sync,\n"
                        "      since they should be provided by the tooling. If you want to install them,\n"
                        "      run `bundra sync --include-std`",
                        platform::log::Style::bold_green().apply("note"));
}

// The clone's resolver for locking as `request` asks: the provided projects, then the standard
// resolver over the indexes of the copy; neither configured overrides nor a local environment
// take part.
std::expected<operations::CommandResolver, platform::ErrorPtr> clone_lock_resolver(const operations::LockRequest& request,
                                                                                   const operations::LockServices& services) {
    const config::Config indexes_only{request.config.index, {}};
    // Just the current directory is carried over from the caller's context; the other three
    // members are left unset whatever that context holds.
    const operations::RunContext without_env{services.context.current_dir, std::nullopt, std::nullopt, std::nullopt};
    return operations::build_command_resolver(request.options, indexes_only, request.project_root,
                                              {without_env, services.resources, services.provided});
}

// Locks the copied project, writes the lockfile into the target and syncs the environment from
// that same lock. Nothing here clears the target, so an error returned from these steps does not
// undo the copy.
CliResult lock_and_sync_clone(const ClonedProject& cloned, const ResolutionOptions& options,
                              const config::Config& config, const operations::RunContext& context, const operations::RunResources& resources) {
    const std::string& target = cloned.target.project_path;
    const auto provided = operations::provided_projects_table(cloned.include_std);
    // Set only when the project was cloned by IRI, to a list of that one IRI. For a path it stays
    // unset, which is different from an empty list.
    std::optional<std::vector<std::string>> identifiers;
    if (const auto* iri = std::get_if<platform::iri::Iri>(&cloned.locator))
        identifiers = std::vector<std::string>{iri->as_str()};
    operations::LockRequest lock_request{options, config, target, std::move(identifiers)};
    const project::EditableProject input{cloned.target, ".", false};
    // The resolver is built while `lock_request` is still whole, since the locking call below
    // moves a field out of it. `input` is passed to that call by reference and so has to stay
    // alive until it returns.
    auto resolver = clone_lock_resolver(lock_request, {context, resources, provided});
    if (!resolver) return std::unexpected(std::move(resolver.error()));
    auto locked = operations::lock_input_project(lock::LockInputProject{std::move(lock_request.workspace_iris), std::cref(input)},
                                                 {std::move(*resolver), provided, {std::nullopt, target}});
    if (!locked) return std::unexpected(platform::error_ptr(std::move(locked.error())));
    note_provided_dependencies(*locked, provided);

    // One canonical lock is used for both the file and the sync, so the environment is built from
    // what was recorded.
    const lock::Lock canonical = lock::canonicalize_lock(std::move(*locked));
    if (auto written = lock::write_lockfile(target, canonical); !written)
        return std::unexpected(std::visit([](auto error) { return platform::error_ptr(std::move(error)); },
                                          std::move(written.error())));

    auto env = open_or_create_env(std::nullopt, std::nullopt, target, context.current_dir);
    if (!env) return std::unexpected(std::move(env.error()));
    const operations::SyncRequest request{canonical, target, nullptr, {}};
    return sync_cli_result(operations::run_sync(request, {*env, operations::run_sync_remote(resources), provided}));
}

} // namespace

CliResult cli_clone_command(const command_args::Clone& args, operations::RunContext context, const config::Config& config,
                            const operations::RunResources& resources) {
    // Without a target argument the project goes into the current directory, which must then be
    // empty as well.
    const std::string target = args.target ? args.target->string() : ".";
    auto absolute = platform::fs::fs_absolute(target);
    if (!absolute) return std::unexpected(platform::error_ptr(std::move(absolute.error())));
    if (auto prepared = prepare_target(target, *absolute); !prepared) return prepared;
    if (auto warned = warn_if_inside_project_or_workspace(target, context); !warned) return warned;

    auto cloned =
        clone_project_into(args.locator, args.version, args.resolution_options, config, resources, *absolute);
    if (!cloned) {
        // `prepare_target` has already refused a directory with entries, so what is cleared here
        // is what a partial copy left behind. Moving the copy ahead of that check would put the
        // user's own files at risk.
        env::clear_dir_contents(target);
        return std::unexpected(std::move(cloned.error()));
    }
    // Stops after the copy: no lockfile is written and no environment is created or opened.
    if (args.no_deps) return {};
    return lock_and_sync_clone(*cloned, args.resolution_options, config, context, resources);
}

} // namespace bundra::cli
