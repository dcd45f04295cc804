/*
 * Locks one local project, writes the result to `bundra-lock.toml` in the project root and returns
 * the same lock to the caller. The steps run in a fixed order: build the resolver, canonicalize
 * the root, lock, canonicalize the lock, turn it into text, write. Writing comes last, so a
 * failure in an earlier step leaves an existing lockfile as it was.
 */
#include "bundra/commands/lock_command.hpp"

#include "bundra/commands/command_resolver.hpp"
#include "bundra/commands/provided_projects.hpp"
#include "core/lock/lock_local_project.hpp"
#include "core/lock/lockfile_writer.hpp"
#include "core/model/lock_projects_error.hpp"
#include "platform/fs/atomic_write.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"

namespace bundra::cli {
namespace {

// The IRIs the workspace lists for the current project: the member whose path is the project's
// nominal path, `.` (a project found by discovery always has it).
std::optional<std::vector<std::string>> workspace_identifiers(const RunContext& context) {
    if (!context.workspace || !context.project) return std::nullopt;
    const auto nominal = platform::fs::components(".");
    for (const auto& member : context.workspace->info.projects) {
        // Paths are compared as components, not as text, and the first matching member decides. A
        // match that lists no IRIs gives an empty list, which is distinct from no match at all.
        if (platform::fs::components(member.path) != nominal) continue;
        std::vector<std::string> iris;
        for (const auto& iri : member.iris)
            iris.push_back(iri.as_str());
        return iris;
    }
    return std::nullopt;
}

platform::ErrorPtr canonicalization_error(platform::fs::FsIoError error) {
    return platform::make_error<model::LockProjectsError>(model::LockProjectsError::InputProjectCanonicalizationError{
        model::ProjectFileReadError::ProjectRead{platform::make_error<platform::fs::FsIoError>(std::move(error))}});
}

} // namespace

std::expected<lock::Lock, platform::ErrorPtr>
cli_lock_command(const ResolutionOptions& options, const config::Config& config, const std::string& project_root,
                 const RunContext& context, const RunResources& resources) {
    // Built once and given to both the resolver and the locking step, so the two work from the
    // same provided projects.
    auto provided = provided_projects_table(options.include_std);
    auto resolver = build_command_resolver(options, config, project_root, context, provided, resources);
    if (!resolver) return std::unexpected(std::move(resolver.error()));
    auto root = platform::fs::fs_canonicalize(project_root);
    if (!root) return std::unexpected(canonicalization_error(std::move(root.error())));
    // The project is opened at its canonical path but keeps `.` as its nominal path, the same
    // value `workspace_identifiers` looks for among the members.
    const project::EditableProject input{project::LocalSrcProject::at(*root), ".", false};
    std::optional<std::string> workspace_root;
    if (context.workspace) workspace_root = context.workspace->root;
    const project::LockContext roots{workspace_root, *root};
    // `input` is passed by reference and must outlive this call, while the resolver is moved in
    // and cannot be used afterwards.
    auto locked = lock::lock_local_project(lock::LockInputProject{workspace_identifiers(context), std::cref(input)},
                                           std::move(*resolver), provided, roots);
    if (!locked) return std::unexpected(platform::make_error<model::LockProjectsError>(std::move(locked.error())));
    lock::Lock canonical = lock::canonicalize_lock(std::move(locked->lock));
    auto text = lock::lock_to_toml(canonical);
    if (!text) return std::unexpected(platform::make_error<lock::LockWriteError>(std::move(text.error())));
    const std::string lockfile = platform::fs::join(project_root, "bundra-lock.toml");
    // The atomic write keeps a reader from seeing a half-written lockfile.
    if (auto written = platform::fs::fs_write_atomic(lockfile, *text); !written)
        return std::unexpected(platform::make_error<platform::fs::FsIoError>(std::move(written.error())));
    return canonical;
}

} // namespace bundra::cli
