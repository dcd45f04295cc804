/*
 * Computes the lock of one project, writes it to the project's root on request, and finds the
 * identifiers a workspace gives a project. Locking builds a resolver from the options and config,
 * canonicalizes the root, locks the project as an editable one and puts the result in canonical
 * order. The writing variant runs all of that first, so the lockfile is touched only once a
 * complete lock exists. Failures travel back as error values, and the first one ends the run. The
 * three workspace lookups differ only in how they match a member's path to a project.
 */
#include "core/operations/lock/project_lock.hpp"

#include "core/lock/lockfile_io.hpp"
#include "core/model/lock_projects_error.hpp"
#include "core/operations/lock/command_resolver.hpp"
#include "core/operations/lock/command_resolver_lock.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"

#include <algorithm>
#include <variant>

namespace bundra::operations {
namespace {

// Keeps order and duplicates. A listed member without IRIs gives an empty vector, which stays
// distinct from the nullopt of a project the workspace does not list.
std::vector<std::string> iri_texts(const std::vector<platform::iri::Iri>& iris) {
    std::vector<std::string> texts;
    texts.reserve(iris.size());
    for (const auto& iri : iris)
        texts.push_back(iri.as_str());
    return texts;
}

platform::ErrorPtr canonicalization_error(platform::fs::FsIoError error) {
    return platform::make_error<model::LockProjectsError>(model::LockProjectsError::InputProjectCanonicalizationError{
        model::ProjectFileReadError::ProjectRead{platform::make_error<platform::fs::FsIoError>(std::move(error))}});
}

} // namespace

std::expected<lock::Lock, platform::ErrorPtr> lock_project_under(LockRequest request, const LockServices& services) {
    // The resolver comes first and works with the root as the request spells it; if both the
    // resolver and the canonicalization would fail, the caller sees the resolver's error.
    auto resolver = build_command_resolver(request.options, request.config, request.project_root, services);
    if (!resolver) return std::unexpected(std::move(resolver.error()));
    auto root = platform::fs::fs_canonicalize(request.project_root);
    if (!root) return std::unexpected(canonicalization_error(std::move(root.error())));
    // Must stay a named local: the lock input below holds it through `std::cref`, so it has to
    // outlive the `lock_input_project` call.
    const project::EditableProject input{project::LocalSrcProject::at(*root), ".", false};
    std::optional<std::string> workspace_root;
    if (services.context.workspace) workspace_root = services.context.workspace->root;
    auto locked = lock_input_project(lock::LockInputProject{std::move(request.workspace_iris), std::cref(input)},
                                     {std::move(*resolver), services.provided, {workspace_root, *root}},
                                     services.observer);
    if (!locked) return std::unexpected(platform::make_error<model::LockProjectsError>(std::move(locked.error())));
    return lock::canonicalize_lock(std::move(*locked));
}

std::expected<lock::Lock, platform::ErrorPtr> write_project_lock(LockRequest request, const LockServices& services) {
    const std::string& project_root = request.project_root;
    auto canonical = lock_project_under(std::move(request), services);
    if (!canonical) return canonical;
    // The generic lambda turns whichever alternative the writer failed with into an `ErrorPtr`, so
    // a new alternative must also be accepted by `platform::error_ptr`.
    if (auto written = lock::write_lockfile(project_root, *canonical); !written)
        return std::unexpected(std::visit([](auto error) { return platform::error_ptr(std::move(error)); },
                                          std::move(written.error())));
    return canonical;
}

std::expected<lock::Lock, platform::ErrorPtr>
compute_project_lock(const ResolutionOptions& options, const config::Config& config, const std::string& project_root,
                     const LockServices& services) {
    // The identifiers come from the context alone; `project_root` does not influence which member
    // is matched.
    return lock_project_under({options, config, project_root, workspace_iris_of_current_project(services.context)},
                              services);
}

std::optional<std::vector<std::string>> workspace_iris_of_current_project(const RunContext& context) {
    if (!context.workspace || !context.project) return std::nullopt;
    const auto nominal = platform::fs::components(".");
    for (const auto& member : context.workspace->info.projects)
        if (platform::fs::components(member.path) == nominal) return iri_texts(member.iris);
    return std::nullopt;
}

std::optional<std::vector<std::string>> workspace_iris_of_project(const RunContext& context,
                                                                  const std::string& project_root) {
    if (!context.workspace) return std::nullopt;
    // Paths are compared component by component after a plain join: with the root `/ws`, the
    // member `projects/a` matches `/ws/projects/a`.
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
        // Dropping the `.` components leaves the member `.` with an empty tail, the mark of the
        // workspace root below.
        std::erase_if(tail, [](const auto& component) { return component.kind == Kind::CurDir; });
        // An empty tail would match every directory in `std::equal`, so it is compared with the
        // workspace root instead. Otherwise the size test must come first, as it keeps the
        // backward comparison from running past the start of `project`.
        const bool names_it = tail.empty() ? platform::fs::paths_equal(project_dir, context.workspace->root)
                                           : tail.size() <= project.size() &&
                                                 std::equal(tail.rbegin(), tail.rend(), project.rbegin());
        if (names_it) return iri_texts(member.iris);
    }
    return std::nullopt;
}

} // namespace bundra::operations
