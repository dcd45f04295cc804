// `env install`: a project by IRI (resolved, then installed alone or locked and synced with its
// dependencies) or the local project at `--path` under the IRI given.
#include "cli/commands/candidate_version_choice.hpp"
#include "cli/commands/cli_result.hpp"
#include "cli/commands/env/env_command_bodies.hpp"
#include "cli/commands/env/env_install_preparation.hpp"
#include "cli/commands/env/std_library_note.hpp"
#include "cli/commands/sync_cli_result.hpp"
#include "cli/commands/unresolved_usage.hpp"
#include "core/env/env_checksum.hpp"
#include "core/env/env_install.hpp"
#include "core/model/lock_projects_error.hpp"
#include "core/operations/lock/command_resolver.hpp"
#include "core/operations/lock/command_resolver_lock.hpp"
#include "core/operations/open_unicode.hpp"
#include "core/operations/provided_projects.hpp"
#include "core/operations/sync/run_sync.hpp"
#include "core/operations/sync/sync_storages.hpp"
#include "core/project/local_project.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/semver/version_req.hpp"

#include <fmt/format.h>

namespace bundra::cli {
namespace {

// Where and with what an install runs: the base that overrides' paths and the lock's local paths
// count from, the run's context (whose environment receives the projects), the projects the
// tooling provides and the run's resources.
struct InstallRun {
    // The members are references, so what they refer to must outlive the run; the entry points
    // hold it in locals and parameters for the whole call.
    const std::string& sync_base;
    // Its environment must be filled by ensure_install_env before a run is used, because the
    // install and sync steps dereference it unchecked.
    operations::RunContext& context;
    const bundra::operations::ProvidedProjects& provided;
    const operations::RunResources& resources;
};

// The stack of the install: configured overrides (paths against the sync base), the provided
// projects, then the standard resolver without the local environment.
std::expected<operations::CommandResolver, platform::ErrorPtr> install_resolver(const EnvInstall& args,
                                                                                const config::Config& config,
                                                                                const InstallRun& run) {
    // The environment is dropped from a copy: resetting it in the run's own context would leave
    // the install without a target.
    operations::RunContext without_env = run.context;
    without_env.env.reset();
    return operations::build_command_resolver(args.resolution_options, config, run.sync_base,
                                              {without_env, run.resources, run.provided});
}

// Outside a workspace the first root stays empty. The second is the sync base, which is the
// current directory when there is no project either.
project::LockContext install_roots(const InstallRun& run) {
    std::optional<std::string> workspace_root;
    if (run.context.workspace) workspace_root = run.context.workspace->root;
    return project::LockContext{std::move(workspace_root), run.sync_base};
}

CliResult sync_installed(const lock::Lock& lock, const InstallRun& run) {
    const config::LocalWorkspace* workspace = run.context.workspace ? &*run.context.workspace : nullptr;
    // The lock covers this one install only, so with pruning on, projects installed earlier and
    // absent from it would be removed from the environment.
    const operations::SyncRequest request{lock, run.sync_base, workspace, {.no_prune = true}};
    return sync_cli_result(
        operations::run_sync(request, {*run.context.env, operations::run_sync_remote(run.resources), run.provided}));
}

// The install of the project `args` name, as `version`, its entry recording `checksum`.
env::EnvInstallRequest install_request(const EnvInstall& args, std::string_view version,
                                       std::optional<env::EnvProjectChecksum> checksum) {
    return {args.iri.as_str(), version, std::move(checksum), args.install_options.allow_overwrite,
            args.install_options.allow_multiple};
}

// With dependencies: the usage is locked in memory (no lockfile) and the environment synced to it
// without pruning.
CliResult install_with_dependencies(const EnvInstall& args, operations::CommandResolver resolver, const InstallRun& run) {
    using Usage = model::InterchangeProjectUsage;
    // Stays empty without `--version`, and the usage then sets no bound on the version.
    std::optional<platform::semver::VersionReq> constraint;
    if (args.version) {
        // The text is read as a requirement here, so it may describe a range, whereas
        // install_single_candidate reads the same option as one exact version.
        auto parsed = platform::semver::VersionReq::parse(*args.version);
        if (!parsed) return std::unexpected(platform::error_ptr(std::move(parsed.error())));
        constraint = std::move(*parsed);
    }
    // The requested project is the only root, so anything else in the lock is there as a
    // dependency.
    std::vector<Usage> usages{Usage{Usage::Resource{args.iri, std::move(constraint)}}};
    // Locking starts from a new lock, so this install takes no pins from an existing one. The
    // resolver is moved in and must not be used afterwards.
    auto computed = operations::lock_usages(lock::new_lock(), std::move(usages),
                                            {std::move(resolver), run.provided, install_roots(run)});
    if (!computed) return std::unexpected(platform::error_ptr(std::move(computed.error())));
    // True as soon as one identifier of one locked project is in the provided table; the requested
    // project counts as well as its dependencies.
    const bool uses_provided = std::ranges::any_of(computed->projects, [&](const lock::Project& project) {
        return std::ranges::any_of(project.identifiers,
                                   [&](const std::string_view iri) { return run.provided.contains(std::string(iri)); });
    });
    // The note is logged at most once, however many locked projects the tooling provides, and
    // before the sync starts.
    if (!run.provided.empty() && uses_provided) note_std_not_installed();
    return sync_installed(*computed, run);
}

// Without dependencies: the greatest acceptable candidate alone.
CliResult install_single_candidate(const EnvInstall& args, const operations::CommandResolver& resolver, operations::RunContext& context) {
    // The lookup is by IRI alone; a requested version comes into play only when choosing among the
    // candidates that come back.
    const auto usage = resolve::ResolvableUsage::of_iri(args.iri);
    auto answer = resolver.resolve(usage);
    if (!answer) return std::unexpected(platform::error_ptr(std::move(answer.error())));
    // Null means the answer is something other than a list of candidates, and the answer itself
    // then goes into the error.
    auto* candidates = answer->candidates();
    if (!candidates) return std::unexpected(unresolved_usage_error(*answer, usage.display(), lookup_unresolved_texts));
    std::optional<platform::semver::Version> requested;
    if (args.version) {
        // SemVer needs all three numbers, so `1.2.0` is a version while `1.2` is an error that
        // quotes the text as typed.
        auto parsed = platform::semver::Version::parse(*args.version);
        if (!parsed)
            return std::unexpected(message_error(fmt::format("failed to parse given version {} as SemVer: {}",
                                                             *args.version, parsed.error().message())));
        requested = std::move(*parsed);
    }
    // `requested` and `args.version` are either both set or both empty at this point, since a
    // version that does not parse has already returned.
    auto chosen = choose_candidate_by_version(*candidates, usage.display(), requested, args.version);
    if (!chosen) return std::unexpected(std::move(chosen.error()));

    // The callbacks return nothing, so the outcome leaves through this variable: it starts as a
    // success and each failure below overwrites it.
    CliResult installed;
    resolve::visit_candidate_item(
        chosen->item,
        [&](const auto& project) {
            // Read before anything is installed, so a checksum that cannot be read leaves the
            // environment as it was.
            auto stored = project.stored_checksum_hex();
            if (!stored) {
                installed = std::unexpected(platform::error_ptr(std::move(stored.error())));
                return;
            }
            std::optional<env::EnvProjectChecksum> checksum;
            // The outer layer tells whether reading worked and the inner one whether a checksum is
            // stored. Without one the project is still installed, and the request carries none.
            if (*stored) checksum = env::env_checksum_of(**stored);
            // The version recorded is that of the chosen candidate, which also covers an install
            // without `--version`.
            const std::string version = chosen->version.to_string();
            auto done =
                env::env_install_project(install_request(args, version, std::move(checksum)), project, *context.env);
            if (!done) installed = std::unexpected(platform::error_ptr(std::move(done.error())));
        },
        [&](const auto& error) { installed = std::unexpected(message_error(error.message())); });
    return installed;
}

// What the path names decides the kind: a directory is opened as a source project and a file as an
// archive, whatever its extension. A path whose metadata cannot be read is an error, as is one
// that is neither.
std::expected<project::LocalProject, platform::ErrorPtr> local_project_at(const std::string& path) {
    auto metadata = platform::fs::fs_metadata(path);
    if (!metadata) return std::unexpected(platform::error_ptr(std::move(metadata.error())));
    if (metadata->is_dir()) return project::LocalProject(project::LocalProject::LocalSrc{project::LocalSrcProject::at(path)});
    if (metadata->is_file()) return project::LocalProject(project::LocalProject::LocalKpar{project::LocalKparProject(path)});
    return std::unexpected(message_error(fmt::format("path `{}` is neither a directory nor a file", path)));
}

// The lock records where a local dependency lies relative to the project root, which is only
// defined between canonical paths: the typed path may be relative or pass through links.
std::expected<project::LocalProject, platform::ErrorPtr> canonical_local_project(const std::string& path) {
    // For example, `../dep` typed in `/w/app` becomes `/w/dep` when no link lies on the way. A
    // path that does not exist fails here.
    auto canonical = platform::fs::fs_canonicalize(path);
    if (!canonical) return std::unexpected(platform::error_ptr(std::move(canonical.error())));
    return local_project_at(*canonical);
}

// The local project installed, then its dependencies locked and synced unless `--no-deps`.
CliResult install_local_project(const EnvInstall& args, const project::LocalProject& project,
                                const config::Config& config, const InstallRun& run) {
    // The first part of the result is the project's information, which must be present because the
    // version to install is taken from it.
    auto files = project.read_project();
    if (!files) return std::unexpected(platform::error_ptr(std::move(files.error())));
    if (!files->first) return std::unexpected(message_error("missing project info"));
    // A reference into `files`, which therefore has to stay alive until the install request has
    // been used.
    const std::string& version = files->first->version;
    // The comparison is of plain text, not of versions or ranges: `1.0` does not match a project
    // at `1.0.0`.
    if (args.version && *args.version != version)
        return std::unexpected(
            message_error(fmt::format("given version {} does not match project version {}", *args.version, version)));
    auto stored = project.stored_checksum_hex();
    if (!stored) return std::unexpected(platform::error_ptr(std::move(stored.error())));
    std::optional<env::EnvProjectChecksum> checksum;
    if (*stored) checksum = env::env_checksum_of(**stored);
    // The project goes in before its dependencies are looked at, so if resolving, locking or
    // syncing fails later, the command reports an error with the project already installed.
    if (auto done =
            env::env_install_project(install_request(args, version, std::move(checksum)), project, *run.context.env);
        !done)
        return std::unexpected(platform::error_ptr(std::move(done.error())));
    // Returns before the resolver is built, so `--no-deps` looks up no dependencies.
    if (args.install_options.no_deps) return {};

    auto resolver = install_resolver(args, config, run);
    if (!resolver) return std::unexpected(std::move(resolver.error()));
    // The project is opened a second time for the lock, now by its canonical path; the one
    // installed above was opened by the path as typed.
    auto canonical = canonical_local_project(args.path->string());
    if (!canonical) return std::unexpected(std::move(canonical.error()));
    // The input only refers to the canonical project, which must outlive the locking. The project
    // is locked under the IRI from the command line.
    const lock::LockInputProject input{std::vector<std::string>{args.iri.as_str()}, std::cref(*canonical)};
    auto locked =
        operations::lock_input_project(input, {std::move(*resolver), run.provided, install_roots(run)});
    if (!locked) return std::unexpected(platform::error_ptr(std::move(locked.error())));
    // The project itself is installed already: only its dependencies are synced.
    auto& projects = locked->projects;
    // Drops the first entry, which is taken to be the project itself, without shifting the rest:
    // the last entry replaces it and the tail is cut, so [self, a, b] becomes [b, a]. With a
    // single entry there is nothing to move, and the check avoids moving it onto itself.
    if (!projects.empty()) {
        if (projects.size() > 1) projects.front() = std::move(projects.back());
        projects.pop_back();
    }
    return sync_installed(*locked, run);
}

} // namespace

CliResult cli_env_install(const EnvInstall& args, const config::Config& config, operations::RunContext context,
                          const operations::RunResources& resources) {
    // Installed directories are named through the Unicode services: open them before the env.
    if (auto unicode = operations::open_unicode_for_operation(); !unicode) return unicode;
    // Kept in a local because the run holds it by reference until the install ends.
    const std::string sync_base = install_sync_base(context);
    // Fills the environment in this function's own copy of the context. It comes before the
    // standard library check, so a refused install still ends with an environment in place.
    if (auto env = ensure_install_env(context); !env) return env;
    if (refuse_stdlib_install(args.iri.as_str(), args.resolution_options.include_std)) return {};
    const auto provided = operations::provided_projects_table(args.resolution_options.include_std);
    const InstallRun run{sync_base, context, provided, resources};
    auto resolver = install_resolver(args, config, run);
    if (!resolver) return std::unexpected(std::move(resolver.error()));
    // A single install only borrows the resolver, while the install with dependencies takes it
    // over, since locking consumes it.
    if (args.install_options.no_deps) return install_single_candidate(args, *resolver, context);
    return install_with_dependencies(args, std::move(*resolver), run);
}

CliResult cli_env_install_path(const EnvInstall& args, const config::Config& config, operations::RunContext context,
                               const operations::RunResources& resources) {
    // Installed directories are named through the Unicode services: open them before the env.
    if (auto unicode = operations::open_unicode_for_operation(); !unicode) return unicode;
    const std::string sync_base = install_sync_base(context);
    if (auto env = ensure_install_env(context); !env) return env;
    // Opened ahead of the standard library check, so a wrong path is reported as an error even for
    // an IRI that would be refused.
    auto project = local_project_at(args.path->string());
    if (!project) return std::unexpected(std::move(project.error()));
    if (refuse_stdlib_install(args.iri.as_str(), args.resolution_options.include_std)) return {};
    // The locations found are discarded; the call is made for its error alone. Unusable index
    // options thus fail before the project is installed, and also under `--no-deps`, where no
    // resolver is built.
    if (auto indexes = operations::command_index_locations(args.resolution_options, config); !indexes)
        return std::unexpected(std::move(indexes.error()));
    const auto provided = operations::provided_projects_table(args.resolution_options.include_std);
    return install_local_project(args, *project, config, {sync_base, context, provided, resources});
}

} // namespace bundra::cli
