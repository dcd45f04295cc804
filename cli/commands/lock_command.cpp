#include "cli/commands/lock_command.hpp"

#include "cli/commands/command_resolver.hpp"
#include "cli/commands/provided_projects.hpp"
#include "core/lock/lock_local_project.hpp"
#include "core/lock/lockfile_writer.hpp"
#include "core/model/lock_projects_error.hpp"
#include "core/model/project_write_roots.hpp"
#include "platform/fs/atomic_write.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"

#include <algorithm>

namespace bundra::cli {
namespace {

std::vector<std::string> iri_texts(const std::vector<platform::iri::Iri>& iris) {
    std::vector<std::string> texts;
    texts.reserve(iris.size());
    for (const auto& iri : iris)
        texts.push_back(iri.as_str());
    return texts;
}

// The IRIs the workspace lists for the current project as `lock` locks it: the member whose path
// is the project's nominal path, `.`.
std::optional<std::vector<std::string>> workspace_identifiers(const RunContext& context) {
    if (!context.workspace || !context.project) return std::nullopt;
    const auto nominal = platform::fs::components(".");
    for (const auto& member : context.workspace->info.projects)
        if (platform::fs::components(member.path) == nominal) return iri_texts(member.iris);
    return std::nullopt;
}

platform::ErrorPtr canonicalization_error(platform::fs::FsIoError error) {
    return platform::make_error<model::LockProjectsError>(model::LockProjectsError::InputProjectCanonicalizationError{
        model::ProjectFileReadError::ProjectRead{platform::make_error<platform::fs::FsIoError>(std::move(error))}});
}

// The lock of the project at `project_root` under the identifiers `workspace_iris`, in canonical order.
std::expected<lock::Lock, platform::ErrorPtr>
lock_project_as(const ResolutionOptions& options, const config::Config& config, const std::string& project_root,
                const RunContext& context, const RunResources& resources, bundra::operations::ProvidedProjects provided,
                std::optional<std::vector<std::string>> workspace_iris) {
    auto resolver = build_command_resolver(options, config, project_root, context, provided, resources);
    if (!resolver) return std::unexpected(std::move(resolver.error()));
    auto root = platform::fs::fs_canonicalize(project_root);
    if (!root) return std::unexpected(canonicalization_error(std::move(root.error())));
    const project::EditableProject input{project::LocalSrcProject::at(*root), ".", false};
    std::optional<std::string> workspace_root;
    if (context.workspace) workspace_root = context.workspace->root;
    const project::LockContext roots{workspace_root, *root};
    auto locked = lock::lock_local_project(lock::LockInputProject{std::move(workspace_iris), std::cref(input)},
                                           std::move(*resolver), provided, roots);
    if (!locked) return std::unexpected(platform::make_error<model::LockProjectsError>(std::move(locked.error())));
    return lock::canonicalize_lock(std::move(locked->lock));
}

} // namespace

std::optional<std::vector<std::string>> workspace_iris_of_project(const RunContext& context,
                                                                  const std::string& project_root) {
    if (!context.workspace) return std::nullopt;
    const auto project = platform::fs::components(project_root);
    for (const auto& member : context.workspace->info.projects)
        if (platform::fs::components(platform::fs::join(context.workspace->root, member.path)) == project)
            return iri_texts(member.iris);
    return std::nullopt;
}

std::optional<std::vector<std::string>> workspace_iris_of_member_dir(const RunContext& context,
                                                                     const std::string& project_dir) {
    if (!context.workspace) return std::nullopt;
    using Kind = platform::fs::Component::Kind;
    const auto project = platform::fs::components(project_dir);
    for (const auto& member : context.workspace->info.projects) {
        auto tail = platform::fs::components(member.path);
        std::erase_if(tail, [](const auto& component) { return component.kind == Kind::CurDir; });
        const bool names_it = tail.empty() ? platform::fs::paths_equal(project_dir, context.workspace->root)
                                           : tail.size() <= project.size() &&
                                                 std::equal(tail.rbegin(), tail.rend(), project.rbegin());
        if (names_it) return iri_texts(member.iris);
    }
    return std::nullopt;
}

std::expected<lock::Lock, platform::ErrorPtr>
compute_project_lock(const ResolutionOptions& options, const config::Config& config, const std::string& project_root,
                     const RunContext& context, const RunResources& resources,
                     bundra::operations::ProvidedProjects provided) {
    return lock_project_as(options, config, project_root, context, resources, std::move(provided),
                           workspace_identifiers(context));
}

std::expected<lock::Lock, platform::ErrorPtr>
cli_lock_command(const ResolutionOptions& options, const config::Config& config, const std::string& project_root,
                 const RunContext& context, const RunResources& resources) {
    return cli_lock_command(options, config, project_root, context, resources,
                            provided_projects_table(options.include_std), workspace_identifiers(context));
}

std::expected<lock::Lock, platform::ErrorPtr>
cli_lock_command(const ResolutionOptions& options, const config::Config& config, const std::string& project_root,
                 const RunContext& context, const RunResources& resources, bundra::operations::ProvidedProjects provided,
                 std::optional<std::vector<std::string>> workspace_iris) {
    auto canonical = lock_project_as(options, config, project_root, context, resources, std::move(provided),
                                     std::move(workspace_iris));
    if (!canonical) return canonical;
    auto text = lock::lock_to_toml(*canonical);
    if (!text) return std::unexpected(platform::make_error<lock::LockWriteError>(std::move(text.error())));
    const std::string lockfile = platform::fs::join(project_root, "bundra-lock.toml");
    if (auto written =
            platform::fs::fs_write_atomic_through_links(lockfile, *text, model::project_write_roots(project_root));
        !written)
        return std::unexpected(platform::make_error<platform::fs::FsIoError>(std::move(written.error())));
    return canonical;
}

} // namespace bundra::cli
