/*
 * Computes a lock in memory for one located project. It collects index locations, the existing
 * environment and an authenticated fetcher into the standard resolver, puts the provided projects
 * in front of that, and hands the result to the lock step with the project as its root. Failures
 * of the index options and of the lock step come back wrapped in their own error types.
 */
#include "bindings/project_lock_computation.hpp"

#include "bindings/provided_first_resolver.hpp"
#include "bindings/call_resources.hpp"
#include "core/lock/lock_local_project.hpp"
#include "core/model/stdlib_projects.hpp"
#include "core/project/auth_fetcher.hpp"
#include "core/project/editable_project.hpp"
#include "core/resolve/standard_resolver.hpp"

namespace bundra::py {
namespace {


} // namespace

std::expected<lock::Lock, platform::ErrorPtr>
compute_project_lock(const LockResolution& resolution, const auth::SharedAuthPolicy& policy,
                     const config::Config& config, const ProvidedMap& provided, project::RuntimeHandle runtime,
                     const platform::http::Client& client, const LocatedProject& located) {
    // Stays empty under `no_index`; the locations are then not even worked out, so a bad one
    // cannot fail the call.
    std::optional<std::vector<index::IndexLocation>> indexes;
    if (!resolution.no_index) {
        auto locations = call_index_locations(config, resolution.index, resolution.default_index);
        if (!locations) return std::unexpected(platform::make_error<index::IndexLocationError>(std::move(locations.error())));
        indexes = std::move(*locations);
    }
    std::optional<resolve::LocalEnvResolver> local;
    if (located.env) local = resolve::LocalEnvResolver{*located.env};
    auto fetcher = std::make_shared<project::AuthFetcher>(policy, client);
    // The resolver and the lock step below both get this one map, so they agree on which projects
    // count as provided.
    const ProvidedMap projects = with_standard_libraries(provided, resolution.include_std);
    ProvidedFirstResolver<resolve::CombinedResolver> resolver(
        projects, resolve::build_standard_resolver(std::move(local), std::move(fetcher), std::move(indexes), runtime));

    project::LocalSrcProject root = project::LocalSrcProject::at(located.project_root);
    root.nominal_path = ".";
    const project::EditableProject editable{std::move(root), ".", false};
    const project::LockContext roots{
        located.workspace ? std::optional<std::string>(located.workspace->root) : std::nullopt, located.project_root};
    // The input holds only a reference to `editable`, which must therefore outlive this call.
    auto locked = lock::lock_local_project(lock::LockInputProject{std::nullopt, std::cref(editable)},
                                           std::move(resolver), projects, roots);
    if (!locked) return std::unexpected(platform::make_error<model::LockProjectsError>(std::move(locked.error())));
    return lock::canonicalize_lock(std::move(locked->lock));
}

} // namespace bundra::py
