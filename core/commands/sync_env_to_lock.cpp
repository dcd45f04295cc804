/*
 * Brings an environment in line with the locked projects and records what it did in `SyncOutcome`.
 * Each project goes through `sync_project`, which passes over it when it is provided, already
 * installed or editable, and otherwise installs it through `install_from`; `Kind` supplies what
 * depends on the source type. `prune` then removes installed projects that the lock does not name.
 * It has to run after the installs, because it reads the kept and installed lists to know what to
 * spare. The first error stops the run, and the outcome keeps what was recorded up to then.
 */
#include "core/commands/sync_env_to_lock.hpp"

#include "core/env/env_checksum.hpp"
#include "core/env/env_entry_queries.hpp"
#include "core/env/env_removal.hpp"
#include "core/env/sync_install.hpp"
#include "platform/log/logger.hpp"
#include "platform/log/progress.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace bundra::commands {
namespace {

using env::SyncError;
using lock::Source;
using project::StoredChecksum;

// What differs between the installing source kinds: the storage, the location text, the errors
// of a missing IRI or storage, the "trying" line and the checksum the lockfile recorded.
template <class S>
struct Kind;

// Compared by a project checksum, where the kpar kinds use a kpar digest.
template <>
struct Kind<Source::LocalSrc> {
    // Gives a reference, so the storage is not copied; `install_from` tests it before use, because
    // a storage can be absent.
    static const auto& storage(const SyncStorages& s) { return s.src_path; }
    // There is no IRI to name the project by, so the error carries the source's location instead.
    static SyncError missing_iri(const Source::LocalSrc& s) {
        return SyncError(SyncError::MissingIriSrcPath{s.src_path});
    }
    static SyncError missing_storage(std::string iri) {
        return SyncError(SyncError::MissingSrcPathStorage{std::move(iri)});
    }
    static void log_trying(std::string_view iri, const Source::LocalSrc& s) {
        platform::log::debug(sync_log_target, "trying to install `{}` from src_path `{}`", iri, s.src_path);
    }
    static std::optional<StoredChecksum> expected(const Source::LocalSrc& s) {
        return StoredChecksum::project(s.checksum);
    }
    static auto open(const LocalSyncStorage& st, const Source::LocalSrc& s) { return open_sync_src_path(st, s); }
};

// Opened from the same storage type as a local source directory, but through a member of its own,
// so either storage can be present without the other.
template <>
struct Kind<Source::LocalKpar> {
    static const auto& storage(const SyncStorages& s) { return s.kpar_path; }
    static SyncError missing_iri(const Source::LocalKpar& s) {
        return SyncError(SyncError::MissingIriLocalKparPath{s.kpar_path});
    }
    static SyncError missing_storage(std::string iri) {
        return SyncError(SyncError::MissingLocalKparStorage{std::move(iri)});
    }
    static void log_trying(std::string_view iri, const Source::LocalKpar& s) {
        platform::log::debug(sync_log_target, "trying to install `{}` from kpar_path: {}", iri, s.kpar_path);
    }
    static std::optional<StoredChecksum> expected(const Source::LocalKpar& s) {
        return StoredChecksum::kpar(s.kpar_digest);
    }
    static auto open(const LocalSyncStorage& st, const Source::LocalKpar& s) { return open_sync_kpar_path(st, s); }
};

// Needs a `RemoteSyncStorage`, yet is compared by a project checksum as the local source is.
template <>
struct Kind<Source::RemoteSrc> {
    static const auto& storage(const SyncStorages& s) { return s.remote_src; }
    static SyncError missing_iri(const Source::RemoteSrc& s) {
        return SyncError(SyncError::MissingIriRemoteSrc{s.remote_src});
    }
    static SyncError missing_storage(std::string iri) {
        return SyncError(SyncError::MissingRemoteSrcStorage{std::move(iri)});
    }
    static void log_trying(std::string_view iri, const Source::RemoteSrc& s) {
        platform::log::debug(sync_log_target, "trying to install `{}` from remote_src: {}", iri, s.remote_src);
    }
    static std::optional<StoredChecksum> expected(const Source::RemoteSrc& s) {
        return StoredChecksum::project(s.checksum);
    }
    static auto open(const RemoteSyncStorage& st, const Source::RemoteSrc& s) { return open_sync_remote_src(st, s); }
};

// Differs from the remote source kind in the recorded value, a kpar digest, and in the function
// that opens it.
template <>
struct Kind<Source::RemoteKpar> {
    static const auto& storage(const SyncStorages& s) { return s.remote_kpar; }
    static SyncError missing_iri(const Source::RemoteKpar& s) {
        return SyncError(SyncError::MissingIriRemoteKparPath{s.remote_kpar});
    }
    static SyncError missing_storage(std::string iri) {
        return SyncError(SyncError::MissingRemoteKparStorage{std::move(iri)});
    }
    static void log_trying(std::string_view iri, const Source::RemoteKpar& s) {
        platform::log::debug(sync_log_target, "trying to install `{}` from remote_kpar: {}", iri, s.remote_kpar);
    }
    static std::optional<StoredChecksum> expected(const Source::RemoteKpar& s) {
        return StoredChecksum::kpar(s.kpar_digest);
    }
    static auto open(const RemoteSyncStorage& st, const Source::RemoteKpar& s) { return open_sync_remote_kpar(st, s); }
};

// Uses a kpar digest as the remote kpar kind does, but keeps its own storage and errors, so a
// failure tells which of the two was missing.
template <>
struct Kind<Source::IndexKpar> {
    static const auto& storage(const SyncStorages& s) { return s.index_kpar; }
    static SyncError missing_iri(const Source::IndexKpar& s) {
        return SyncError(SyncError::MissingIriIndexKparUrl{s.index_kpar});
    }
    static SyncError missing_storage(std::string iri) {
        return SyncError(SyncError::MissingIndexKparStorage{std::move(iri)});
    }
    static void log_trying(std::string_view iri, const Source::IndexKpar& s) {
        platform::log::debug(sync_log_target, "trying to install `{}` from index_kpar: {}", iri, s.index_kpar);
    }
    static std::optional<StoredChecksum> expected(const Source::IndexKpar& s) {
        return StoredChecksum::kpar(s.kpar_digest);
    }
    static auto open(const RemoteSyncStorage& st, const Source::IndexKpar& s) { return open_sync_index_kpar(st, s); }
};

// The one kind that opens from a `GitSyncStorage`, and the one that gives no checksum.
template <>
struct Kind<Source::RemoteGit> {
    static const auto& storage(const SyncStorages& s) { return s.remote_git; }
    static SyncError missing_iri(const Source::RemoteGit& s) {
        return SyncError(SyncError::MissingIriRemoteGitUrl{s.remote_git});
    }
    static SyncError missing_storage(std::string iri) {
        return SyncError(SyncError::MissingRemoteGitStorage{std::move(iri)});
    }
    static void log_trying(std::string_view iri, const Source::RemoteGit& s) {
        platform::log::debug(sync_log_target, "trying to install `{}` from remote_git: {}", iri, s.remote_git);
    }
    // Without an expected checksum `installed_identifier` cannot match on this source. A project
    // with only a git source is therefore installed again on each sync, unless it is provided.
    static std::optional<StoredChecksum> expected(const Source::RemoteGit&) { return std::nullopt; }
    static auto open(const GitSyncStorage& st, const Source::RemoteGit& s) { return open_sync_remote_git(st, s); }
};

std::optional<StoredChecksum> expected_checksum(const Source& source) {
    return std::visit(
        [](const auto& s) -> std::optional<StoredChecksum> {
            using S = std::decay_t<decltype(s)>;
            // `Kind` has no specialization for an editable source; `if constexpr` keeps
            // `Kind<Source::Editable>` from being instantiated, which would not compile.
            if constexpr (std::is_same_v<S, Source::Editable>)
                return std::nullopt;
            else
                return Kind<S>::expected(s);
        },
        source.variant);
}

// Looks through the whole identifier list, so an entry is also found under a name other than its
// first.
bool carries(const env::EnvProject& entry, std::string_view iri) {
    return std::ranges::find(entry.identifiers, iri) != entry.identifiers.end();
}

// The identifier under which the project is already installed with a checksum its lockfile
// recorded. Only the first entry of the identifier and version is compared.
std::optional<std::string_view> installed_identifier(const lock::Project& project,
                                                     const std::vector<env::EnvProject>& entries) {
    // Identifiers are tried in lock order. An entry without a checksum, such as a refreshed
    // editable one, does not count as installed, and the next identifier is tried.
    for (const std::string& id : project.identifiers) {
        const auto entry = std::ranges::find_if(
            entries, [&](const env::EnvProject& e) { return e.version == project.version && carries(e, id); });
        if (entry == entries.end() || !entry->checksum) continue;
        // One matching source is enough: an entry with checksum X counts as installed when the
        // second source records X, even if the first records Y. The returned view points into
        // `project` and is valid only as long as that identifier is.
        for (const Source& source : project.sources) {
            const auto expected = expected_checksum(source);
            if (expected && env::env_checksum_of(*expected) == *entry->checksum) return id;
        }
    }
    return std::nullopt;
}

// Nothing when the project is not provided; otherwise whether its locked version is.
std::optional<std::expected<std::string_view, SyncError>> provided_check(const lock::Project& project,
                                                                         const ProvidedProjects& provided) {
    // The first provided identifier settles the matter. With version 2.0 locked under `a` and `b`,
    // a provided `a` at 1.0 is an error even when `b` is provided at 2.0.
    for (const std::string& id : project.identifiers) {
        const auto found = provided.find(id);
        if (found == provided.end()) continue;
        std::vector<std::string> versions;
        for (const model::MemoryProject& p : found->second) {
            auto version = model::memory_project_read_version(p);
            // A project whose version cannot be read neither matches nor appears in the error's
            // list.
            if (!version) continue;
            if (*version == project.version) return std::string_view(id);
            versions.push_back(std::move(*version));
        }
        return std::unexpected(SyncError(SyncError::InvalidProvidedVersion{project.version, id, std::move(versions)}));
    }
    return std::nullopt;
}

// An editable or workspace entry stands for the user's own directory; an install of the same
// version replaces it in the manifest rather than failing on every sync until edited by hand.
void drop_user_entries(env::LocalDirectoryEnvironment& env, std::string_view iri, std::string_view version) {
    // The version must agree too: an editable entry at 1.0 stays when 2.0 is installed. Only the
    // manifest entry is erased here, not the directory it points to.
    std::erase_if(env.manifest.project, [&](const env::EnvProject& e) {
        return (e.editable || e.workspace) && e.version == version && carries(e, iri);
    });
}

template <class S>
std::expected<void, SyncError> install_from(const S& source, const lock::Project& project,
                                            env::LocalDirectoryEnvironment& env, const SyncStorages& storages) {
    using K = Kind<S>;
    // Checked first, because `front()` on an empty list is undefined and the next error needs the
    // IRI.
    if (project.identifiers.empty()) return std::unexpected(K::missing_iri(source));
    const std::string& iri = project.identifiers.front();
    const auto& storage = K::storage(storages);
    if (!storage) return std::unexpected(K::missing_storage(iri));
    auto opened = K::open(*storage, source);
    if (!opened) return std::unexpected(std::move(opened.error()));
    K::log_trying(iri, source);
    // Done only after the source has opened, so a source that cannot be opened leaves the user's
    // entry in place.
    drop_user_entries(env, iri, project.version);
    return env::sync_install_project(iri, project.version, K::expected(source), *opened, env);
}

// Needs at least one identifier; each caller has made sure of that before the call.
SyncedProject synced(const lock::Project& project) { return {project.identifiers.front(), project.version}; }

// Syncs one locked project; true when it was installed.
std::expected<bool, SyncError> sync_project(const lock::Project& project, env::LocalDirectoryEnvironment& env,
                                            const SyncStorages& storages, const ProvidedProjects& provided,
                                            SyncOutcome& outcome) {
    // Comes before the source check, so a provided project without sources is not an error. It is
    // put in neither the kept nor the installed list.
    if (!provided.empty()) {
        if (auto check = provided_check(project, provided)) {
            if (!*check) return std::unexpected(std::move(check->error()));
            platform::log::debug(sync_log_target, "`{}` is marked as provided, skipping installation", **check);
            return false;
        }
    }
    if (project.sources.empty()) return std::unexpected(SyncError(SyncError::MissingSource{project.identifiers}));
    if (const auto id = installed_identifier(project, env.manifest.project)) {
        platform::log::debug(sync_log_target, "`{}` found in .bundra", *id);
        // Recorded so that `prune` spares the entry, even under an identifier the lock does not
        // list first.
        outcome.kept.push_back(synced(project));
        return false;
    }
    for (const Source& source : project.sources) {
        if (const auto* editable = std::get_if<Source::Editable>(&source.variant)) {
            platform::log::debug(sync_log_target, "skipping installation of editable project from `{}`",
                                 editable->editable);
            // Nothing is copied for an editable project, so a missing identifier is no error here,
            // unlike in `install_from`; the project just goes unrecorded.
            if (!project.identifiers.empty()) outcome.kept.push_back(synced(project));
            return false;
        }
        auto installed = std::visit(
            [&](const auto& s) -> std::expected<void, SyncError> {
                using S = std::decay_t<decltype(s)>;
                // Editable sources have returned above. The branch is there so that `install_from`
                // is not instantiated for a type without a `Kind`.
                if constexpr (std::is_same_v<S, Source::Editable>)
                    return {};
                else
                    return install_from(s, project, env, storages);
            },
            source.variant);
        if (!installed) return std::unexpected(std::move(installed.error()));
    }
    // Reached only after `install_from` has succeeded, and that rejects an empty identifier list,
    // so `synced` has a first identifier to read.
    outcome.installed.push_back(synced(project));
    return true;
}

// An entry this sync kept or installed: it may also carry an IRI the lock does not name (the
// install merges identifiers), and pruning that IRI must not take the locked project with it.
bool synced_here(const env::EnvProject& entry, const SyncOutcome& outcome) {
    // `SyncedProject` holds only the first identifier, so the entry is asked whether it carries
    // that one. If the lock names `a` at 1.0 and the entry carries `a` and `b` at 1.0, then a
    // visit to `b` still recognizes the entry through `a`.
    const auto names = [&](const SyncedProject& p) { return p.version == entry.version && carries(entry, p.iri); };
    return std::ranges::any_of(outcome.installed, names) || std::ranges::any_of(outcome.kept, names);
}

// The installed versions of `iri` that pruning may remove: workspace entries, and any version
// one of them holds, are left for the caller's rebuild; so is every version this sync kept or
// installed.
std::vector<std::string> prunable_versions(const std::vector<env::EnvProject>& entries, std::string_view iri,
                                           const SyncOutcome& outcome) {
    // Collected in a pass of its own, because the entry that holds a version may come after
    // another of the same version. Entries 1.0, 1.0 in the workspace and 2.0 give only 2.0.
    std::vector<std::string> staying;
    for (const env::EnvProject& e : entries)
        if (carries(e, iri) && (e.workspace || synced_here(e, outcome))) staying.push_back(e.version);
    std::vector<std::string> versions;
    for (const env::EnvProject& e : entries)
        if (carries(e, iri) && std::ranges::find(staying, e.version) == staying.end()) versions.push_back(e.version);
    return versions;
}

// Wraps the environment's error as the cause, so `prune` fails with the same error type as the
// installs.
SyncError env_write_error(env::LocalEnvError error) {
    return SyncError(SyncError::EnvWrite{platform::make_error<env::LocalEnvError>(std::move(error))});
}

// Removes what the lock does not name; true when anything was removed.
std::expected<bool, SyncError> prune(const std::vector<lock::Project>& projects, env::LocalDirectoryEnvironment& env,
                                     SyncOutcome& outcome) {
    platform::log::debug(sync_log_target, "pruning unneeded projects from env");
    // Keyed by the first identifier, the one installs are made under, with a list because an IRI
    // may be locked at several versions. The views point into `projects`, which must stay
    // unchanged while the map is in use.
    std::unordered_map<std::string_view, std::vector<std::string_view>> locked;
    for (const lock::Project& p : projects)
        if (!p.identifiers.empty()) locked[p.identifiers.front()].push_back(p.version);
    bool removed = false;
    for (const std::string& iri : env::env_installed_iris(env)) {
        const auto found = locked.find(iri);
        if (found == locked.end()) {
            platform::log::debug(sync_log_target, "deleting project `{}` from env: not present in lock", iri);
            // The list holds copies, so it stays intact while the removals below change the
            // environment.
            const auto versions = prunable_versions(env.manifest.project, iri, outcome);
            // Each version under this IRI is to stay, so nothing is removed and the environment
            // does not count as changed.
            if (versions.empty()) continue;
            // When the counts agree, the IRI goes in one call. If one of three versions has to
            // stay, the other two are removed one by one.
            const bool whole = versions.size() == env::env_iri_versions(env.manifest.project, iri).size();
            if (whole) {
                if (auto done = env::remove_iri_from_env(env, iri); !done)
                    return std::unexpected(env_write_error(std::move(done.error())));
            } else {
                for (const std::string& version : versions)
                    if (auto done = env::remove_project_from_env(env, iri, version); !done)
                        return std::unexpected(env_write_error(std::move(done.error())));
            }
            for (const std::string& version : versions)
                outcome.pruned.push_back({iri, version});
            removed = true;
            continue;
        }
        for (std::string& version : prunable_versions(env.manifest.project, iri, outcome)) {
            // With 1.0 and 2.0 locked and 1.0, 1.5 and 2.0 installed, only 1.5 is removed. The
            // test is needed beside `prunable_versions` for locked versions this sync did not
            // record, such as those of provided projects.
            if (std::ranges::find(found->second, version) != found->second.end()) continue;
            platform::log::debug(sync_log_target, "deleting project `{}` version {} from env: not present in lock", iri,
                                 version);
            if (auto done = env::remove_project_from_env(env, iri, version); !done)
                return std::unexpected(env_write_error(std::move(done.error())));
            // The version is moved only now, since the log line and the removal still read it.
            outcome.pruned.push_back({iri, std::move(version)});
            removed = true;
        }
    }
    return removed;
}

} // namespace

std::expected<void, SyncError> sync_env_to_lock(const std::vector<lock::Project>& projects,
                                                env::LocalDirectoryEnvironment& env, const SyncStorages& storages,
                                                const ProvidedProjects& provided, bool no_prune, SyncOutcome& outcome) {
    platform::log::log_progress(sync_log_target, "Syncing", "env");
    bool changed = false;
    // Syncs in lock order and stops at the first failure; projects synced before it stay installed
    // and recorded, and pruning is not reached.
    for (const lock::Project& project : projects) {
        auto installed = sync_project(project, env, storages, provided, outcome);
        if (!installed) return std::unexpected(std::move(installed.error()));
        // The install has already run by this point, so the short circuit skips no work.
        changed = changed || *installed;
    }
    if (!no_prune) {
        auto removed = prune(projects, env, outcome);
        if (!removed) return std::unexpected(std::move(removed.error()));
        changed = changed || *removed;
    }
    // Kept, editable and provided projects do not count as changes, so a run that meets only
    // those, and prunes nothing, ends with this line.
    if (!changed) platform::log::info(sync_log_target, "{:12} nothing to do: env is already up to date", "");
    return {};
}

} // namespace bundra::commands
