#include "core/operations/sync_env_to_lock.hpp"

#include "core/env/copy_workers.hpp"
#include "core/env/env_checksum.hpp"
#include "core/env/env_entry_queries.hpp"
#include "core/env/env_manifest_stage.hpp"
#include "core/env/local_env_error.hpp"
#include "core/env/sync_install.hpp"
#include "core/operations/log_targets.hpp"
#include "core/operations/sync_downloads_ahead.hpp"
#include "platform/log/logger.hpp"
#include "platform/log/progress.hpp"

#include <algorithm>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>

namespace bundra::operations {
namespace {

using env::SyncError;
using lock::Source;
using project::StoredChecksum;

// What differs between the installing source kinds: the storage, the location text, the errors
// of a missing IRI or storage, the "trying" line and the checksum the lockfile recorded.
template <class S>
struct Kind;

template <>
struct Kind<Source::LocalSrc> {
    static const auto& storage(const SyncStorages& s) { return s.src_path; }
    static SyncError missing_iri(const Source::LocalSrc& s) {
        return SyncError(SyncError::MissingIriSrcPath{s.src_path});
    }
    static SyncError missing_storage(std::string iri) {
        return SyncError(SyncError::MissingSrcPathStorage{std::move(iri)});
    }
    static void log_trying(std::string_view iri, const Source::LocalSrc& s) {
        platform::log::debug(log_targets::sync, "trying to install `{}` from src_path `{}`", iri, s.src_path);
    }
    static std::optional<StoredChecksum> expected(const Source::LocalSrc& s) {
        return StoredChecksum::project(s.checksum);
    }
    static auto open(const LocalSyncStorage& st, const Source::LocalSrc& s, const lock::Project& p) {
        return open_sync_src_path(st, s, p);
    }
};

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
        platform::log::debug(log_targets::sync, "trying to install `{}` from kpar_path: {}", iri, s.kpar_path);
    }
    static std::optional<StoredChecksum> expected(const Source::LocalKpar& s) {
        return StoredChecksum::kpar(s.kpar_digest);
    }
    static auto open(const LocalSyncStorage& st, const Source::LocalKpar& s, const lock::Project& p) {
        return open_sync_kpar_path(st, s, p);
    }
};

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
        platform::log::debug(log_targets::sync, "trying to install `{}` from remote_src: {}", iri, s.remote_src);
    }
    static std::optional<StoredChecksum> expected(const Source::RemoteSrc& s) {
        return StoredChecksum::project(s.checksum);
    }
    static auto open(const RemoteSyncStorage& st, const Source::RemoteSrc& s, const lock::Project&) {
        return open_sync_remote_src(st, s);
    }
};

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
        platform::log::debug(log_targets::sync, "trying to install `{}` from remote_kpar: {}", iri, s.remote_kpar);
    }
    static std::optional<StoredChecksum> expected(const Source::RemoteKpar& s) {
        return StoredChecksum::kpar(s.kpar_digest);
    }
    static auto open(const RemoteSyncStorage& st, const Source::RemoteKpar& s, const lock::Project&) {
        return open_sync_remote_kpar(st, s);
    }
};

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
        platform::log::debug(log_targets::sync, "trying to install `{}` from index_kpar: {}", iri, s.index_kpar);
    }
    static std::optional<StoredChecksum> expected(const Source::IndexKpar& s) {
        return StoredChecksum::kpar(s.kpar_digest);
    }
    static auto open(const RemoteSyncStorage& st, const Source::IndexKpar& s, const lock::Project&) {
        return open_sync_index_kpar(st, s);
    }
};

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
        platform::log::debug(log_targets::sync, "trying to install `{}` from remote_git: {}", iri, s.remote_git);
    }
    static std::optional<StoredChecksum> expected(const Source::RemoteGit&) { return std::nullopt; }
    static auto open(const GitSyncStorage& st, const Source::RemoteGit& s, const lock::Project&) {
        return open_sync_remote_git(st, s);
    }
};

std::optional<StoredChecksum> expected_checksum(const Source& source) {
    return std::visit(
        [](const auto& s) -> std::optional<StoredChecksum> {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, Source::Editable>)
                return std::nullopt;
            else
                return Kind<S>::expected(s);
        },
        source.variant);
}

// The identifier under which the project is already installed with a checksum its lockfile
// recorded. Only the first entry of the identifier and version is compared.
std::optional<std::string_view> installed_identifier(const lock::Project& project, const env::EnvManifestStage& stage) {
    for (const std::string& id : project.identifiers) {
        const auto position = stage.find(id, project.version);
        if (!position) continue;
        const env::EnvProject& entry = stage.entries()[*position];
        if (!entry.checksum) continue;
        for (const Source& source : project.sources) {
            const auto expected = expected_checksum(source);
            if (expected && env::env_checksum_of(*expected) == *entry.checksum) return id;
        }
    }
    return std::nullopt;
}

// Nothing when the project is not provided; otherwise whether its locked version is.
std::optional<std::expected<std::string_view, SyncError>> provided_check(const lock::Project& project,
                                                                         const ProvidedProjects& provided) {
    for (const std::string& id : project.identifiers) {
        const auto found = provided.find(id);
        if (found == provided.end()) continue;
        std::vector<std::string> versions;
        for (const model::ProjectContents& p : found->second) {
            auto version = model::project_contents_read_version(p);
            if (!version) continue;
            if (*version == project.version) return std::string_view(id);
            versions.push_back(std::move(*version));
        }
        return std::unexpected(SyncError(SyncError::InvalidProvidedVersion{project.version, id, std::move(versions)}));
    }
    return std::nullopt;
}

bool is_user_entry(const env::EnvProject& entry) { return entry.editable || entry.workspace; }

// An editable or workspace entry stands for the user's own directory; an install of the same
// version replaces it in the manifest rather than failing on every sync until edited by hand.
// Answers the positions dropped, so that a failed install can put them back.
std::vector<std::size_t> drop_user_entries(env::EnvManifestStage& stage, std::string_view iri,
                                           std::string_view version) {
    std::vector<std::size_t> dropped;
    for (const std::size_t position : stage.index().positions(iri)) {
        const env::EnvProject& entry = stage.entries()[position];
        if (is_user_entry(entry) && entry.version == version) dropped.push_back(position);
    }
    for (const std::size_t position : dropped)
        stage.drop(position);
    return dropped;
}

// An archive install opened, checked and copied ahead of its turn: opened and checked on the
// coordinating thread (the download is taken there), copied by a worker.
struct CopiedAhead {
    std::expected<project::SourcedProject, SyncError> opened;
    std::expected<std::optional<env::EnvProjectChecksum>, SyncError> recorded{std::nullopt};
    std::optional<std::expected<env::ProjectCopyDir, env::EnvPutError>> copy_dir{};
    std::future<std::expected<void, env::CopyProjectError>> copied{};

    // A copy still running uses `opened` and `copy_dir`: it ends before they go.
    ~CopiedAhead() {
        if (copied.valid()) copied.wait();
    }
};

// The install of a project copied ahead, at its turn: the checks' results in the order a
// sync one at a time meets them, then the copy put in place.
std::expected<void, SyncError> install_copied(const std::string& iri, const lock::Project& project, CopiedAhead& ahead,
                                              env::EnvManifestStage& stage) {
    if (!ahead.recorded) return std::unexpected(std::move(ahead.recorded.error()));
    std::expected<void, env::CopyProjectError> copied{};
    if (ahead.copied.valid()) copied = ahead.copied.get();
    return env::sync_install_copied(iri, project.version, std::move(*ahead.recorded), std::move(*ahead.copy_dir),
                                    std::move(copied), stage);
}

template <class S>
std::expected<void, SyncError> install_from(const S& source, const lock::Project& project,
                                            env::EnvManifestStage& stage, const SyncStorages& storages,
                                            CopiedAhead* ahead) {
    using K = Kind<S>;
    if (project.identifiers.empty()) return std::unexpected(K::missing_iri(source));
    const std::string& iri = project.identifiers.front();
    const auto& storage = K::storage(storages);
    if (!storage) return std::unexpected(K::missing_storage(iri));
    std::optional<std::expected<project::SourcedProject, SyncError>> opened_now;
    auto& opened = ahead ? ahead->opened : opened_now.emplace(K::open(*storage, source, project));
    if (!opened) return std::unexpected(std::move(opened.error()));
    K::log_trying(iri, source);
    const auto dropped = drop_user_entries(stage, iri, project.version);
    auto installed = ahead ? install_copied(iri, project, *ahead, stage)
                           : env::sync_install_project(iri, project.version, K::expected(source), *opened, stage);
    if (!installed)
        for (const std::size_t position : dropped)
            stage.restore(position);
    return installed;
}

SyncedProject synced(const lock::Project& project) { return {project.identifiers.front(), project.version}; }

// Syncs one locked project, with its copy when one was made ahead; true when it was installed.
std::expected<bool, SyncError> sync_project(const lock::Project& project, env::EnvManifestStage& stage,
                                            const SyncStorages& storages, const ProvidedProjects& provided,
                                            SyncOutcome& outcome, CopiedAhead* ahead) {
    if (!provided.empty()) {
        if (auto check = provided_check(project, provided)) {
            if (!*check) return std::unexpected(std::move(check->error()));
            platform::log::debug(log_targets::sync, "`{}` is marked as provided, skipping installation", **check);
            return false;
        }
    }
    if (project.sources.empty()) return std::unexpected(SyncError(SyncError::MissingSource{project.identifiers}));
    if (const auto id = installed_identifier(project, stage)) {
        platform::log::debug(log_targets::sync, "`{}` found in .bundra", *id);
        outcome.kept.push_back(synced(project));
        return false;
    }
    for (const Source& source : project.sources) {
        if (const auto* editable = std::get_if<Source::Editable>(&source.variant)) {
            platform::log::debug(log_targets::sync, "skipping installation of editable project from `{}`",
                                 editable->editable);
            if (!project.identifiers.empty()) outcome.kept.push_back(synced(project));
            return false;
        }
        auto installed = std::visit(
            [&](const auto& s) -> std::expected<void, SyncError> {
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, Source::Editable>)
                    return {};
                else
                    return install_from(s, project, stage, storages, ahead);
            },
            source.variant);
        if (!installed) return std::unexpected(std::move(installed.error()));
    }
    outcome.installed.push_back(synced(project));
    return true;
}

// Whether the sync installs `project` from its sources: neither provided nor installed already.
bool will_install(const lock::Project& project, const env::EnvManifestStage& stage, const ProvidedProjects& provided) {
    if (project.identifiers.empty() || project.sources.empty()) return false;
    if (!provided.empty() && provided_check(project, provided)) return false;
    return !installed_identifier(project, stage);
}

// The installed entries the installs are expected to replace in place: for each locked project
// that is neither provided nor present and installs from a source, the first entry of its IRI
// and version that is not the user's own. `env.toml` leaves them out (one write) before the
// first of them is replaced. Only a prediction: an install the sync does not reach leaves its
// entry as it was, and one not foreseen here releases its entry itself.
std::vector<std::size_t> foreseen_replacements(const std::vector<lock::Project>& projects,
                                               const env::EnvManifestStage& stage, const ProvidedProjects& provided) {
    std::vector<std::size_t> positions;
    for (const lock::Project& project : projects) {
        if (!will_install(project, stage, provided)) continue;
        if (std::holds_alternative<Source::Editable>(project.sources.front().variant)) continue;
        for (const std::size_t position : stage.index().positions(project.identifiers.front())) {
            const env::EnvProject& entry = stage.entries()[position];
            if (entry.version != project.version || is_user_entry(entry)) continue;
            positions.push_back(position);
            break;
        }
    }
    return positions;
}

// The archive downloads the installs will make, in their order: each remote archive source of a
// project the sync installs, up to its first editable source. Only a prediction, like the one above.
std::vector<ExpectedDownload> expected_downloads(const std::vector<lock::Project>& projects,
                                                 const env::EnvManifestStage& stage, const SyncStorages& storages,
                                                 const ProvidedProjects& provided) {
    std::vector<ExpectedDownload> downloads;
    const auto add = [&](std::size_t position, const std::optional<RemoteSyncStorage>& storage, const std::string& url,
                         std::uint64_t size, const std::string& digest) {
        auto parsed = project::parse_kpar_url(url);
        if (!storage || !parsed) return;
        downloads.push_back({position, storage->fetcher, std::move(*parsed), project::DownloadExpectation{size, digest}});
    };
    for (std::size_t position = 0; position < projects.size(); ++position) {
        const lock::Project& project = projects[position];
        if (!will_install(project, stage, provided)) continue;
        for (const Source& source : project.sources) {
            if (std::holds_alternative<Source::Editable>(source.variant)) break;
            if (const auto* remote = std::get_if<Source::RemoteKpar>(&source.variant))
                add(position, storages.remote_kpar, remote->remote_kpar, remote->kpar_size, remote->kpar_digest);
            if (const auto* indexed = std::get_if<Source::IndexKpar>(&source.variant))
                add(position, storages.index_kpar, indexed->index_kpar, indexed->kpar_size, indexed->kpar_digest);
        }
    }
    return downloads;
}

// Whether the one source of `project` is an archive whose install can be copied ahead.
template <class S>
constexpr bool is_archive_source = std::is_same_v<S, Source::LocalKpar> || std::is_same_v<S, Source::RemoteKpar> ||
                                   std::is_same_v<S, Source::IndexKpar>;

// Copies the archive installs of the coming projects on worker threads while the installs
// before them are put in place, so installs of different archives run on the machine's cores.
// Each is opened and checked here, on the coordinating thread, in lock order (the download is
// taken here too); only the copy into its private directory runs on a worker. What the sync
// records, prints and reports stays as one install at a time: each copy is put in place at its
// project's turn, and a failure found ahead surfaces only there. When the sync stops early, what
// was copied ahead is removed unrecorded. With debug records on, nothing is done ahead, so the
// records keep the order of one install at a time.
class InstallsAhead {
public:
    InstallsAhead(const std::vector<lock::Project>& projects, const SyncStorages& storages)
        : projects_(projects), storages_(storages),
          enabled_(!platform::log::passes(platform::log::Level::Debug, platform::log::max_level())),
          reach_(2 * env::CopyWorkers::default_threads()), workers_(env::CopyWorkers::default_threads()) {}

    // Starts the copies of the projects from `position` on within reach.
    void fill(std::size_t position, const env::EnvManifestStage& stage, const ProvidedProjects& provided) {
        if (!enabled_) return;
        for (next_ = std::max(next_, position); next_ < projects_.size() && next_ < position + reach_; ++next_) {
            const lock::Project& project = projects_[next_];
            if (project.sources.size() != 1 || !will_install(project, stage, provided)) continue;
            std::visit(
                [&](const auto& source) {
                    using S = std::decay_t<decltype(source)>;
                    if constexpr (is_archive_source<S>) start(next_, source, project);
                },
                project.sources.front().variant);
        }
    }

    // The copy made ahead for `position`, if any; the caller owns it from here.
    std::unique_ptr<CopiedAhead> take(std::size_t position) {
        const auto found = ready_.find(position);
        if (found == ready_.end()) return nullptr;
        auto taken = std::move(found->second);
        ready_.erase(found);
        return taken;
    }

private:
    template <class S>
    void start(std::size_t position, const S& source, const lock::Project& project) {
        using K = Kind<S>;
        const auto& storage = K::storage(storages_);
        if (!storage) return;
        auto ahead = std::make_unique<CopiedAhead>(K::open(*storage, source, project));
        if (ahead->opened) ahead->recorded = env::sync_checked_checksum(project.identifiers.front(), project.version,
                                                                         K::expected(source), *ahead->opened);
        if (ahead->opened && ahead->recorded) {
            ahead->copy_dir = env::make_project_copy_dir();
            if (*ahead->copy_dir) {
                auto copy = std::make_shared<std::packaged_task<std::expected<void, env::CopyProjectError>()>>(
                    [opened = &*ahead->opened, dir = (*ahead->copy_dir)->dir] {
                        return env::copy_project_into_dir(*opened, dir);
                    });
                ahead->copied = copy->get_future();
                workers_.post([copy] { (*copy)(); });
            }
        }
        ready_.emplace(position, std::move(ahead));
    }

    const std::vector<lock::Project>& projects_;
    const SyncStorages& storages_;
    bool enabled_;
    std::size_t reach_;
    std::size_t next_ = 0;
    std::map<std::size_t, std::unique_ptr<CopiedAhead>> ready_;
    env::CopyWorkers workers_; // last: gone first, waiting for the copies that use the entries above
};

SyncError env_write_error(env::LocalEnvError error) {
    return SyncError(SyncError::EnvWrite{platform::make_error<env::LocalEnvError>(std::move(error))});
}

SyncError manifest_write_error(platform::fs::FsIoError error) {
    return env_write_error(env::LocalEnvError(env::LocalEnvError::Io{std::move(error)}));
}

// Writes what the installs changed. When that fails, nothing they did is recorded, so they
// leave the outcome too.
std::expected<void, SyncError> commit_installs(env::EnvManifestStage& stage, SyncOutcome& outcome,
                                               std::size_t installed_before) {
    if (!stage.changed()) return {};
    if (auto written = stage.commit(); !written) {
        outcome.installed.resize(installed_before);
        return std::unexpected(manifest_write_error(std::move(written.error())));
    }
    return {};
}

// The entries this sync kept or installed, as IRI and version: such an entry may also carry an
// IRI the lock does not name (the install merges identifiers), and pruning that IRI must not
// take the locked project with it.
class SyncedEntries {
public:
    explicit SyncedEntries(const SyncOutcome& outcome) {
        for (const auto* list : {&outcome.installed, &outcome.kept})
            for (const SyncedProject& p : *list)
                keys_.insert(key(p.iri, p.version));
    }
    bool contains(const env::EnvProject& entry) const {
        return std::ranges::any_of(entry.identifiers,
                                   [&](const std::string& id) { return keys_.contains(key(id, entry.version)); });
    }

private:
    static std::string key(std::string_view iri, std::string_view version) {
        std::string text(iri);
        text.push_back('\0');
        text.append(version);
        return text;
    }
    std::unordered_set<std::string> keys_;
};

// The entries of `iri` that pruning removes, ascending. Each entry is judged on its own: the
// user's workspace entries stay for the caller's rebuild, an entry this sync kept or installed
// stays, and so does one of a version the lock names for `iri` (`locked_versions`, absent when
// the lock does not name `iri`). Another entry's fate never carries over through a shared version.
std::vector<std::size_t> prunable_entries(const env::EnvManifestStage& stage, std::string_view iri,
                                          const SyncedEntries& synced,
                                          const std::vector<std::string_view>* locked_versions) {
    std::vector<std::size_t> positions;
    for (const std::size_t position : stage.index().positions(iri)) {
        const env::EnvProject& e = stage.entries()[position];
        if (e.workspace || synced.contains(e)) continue;
        if (locked_versions && std::ranges::find(*locked_versions, e.version) != locked_versions->end()) continue;
        positions.push_back(position);
    }
    return positions;
}

// Removes what the lock does not name, in memory; then writes `env.toml` once and only then
// removes the directories. True when anything was removed.
std::expected<bool, SyncError> prune(const std::vector<lock::Project>& projects, env::EnvManifestStage& stage,
                                     SyncOutcome& outcome) {
    platform::log::debug(log_targets::sync, "pruning unneeded projects from env");
    std::unordered_map<std::string_view, std::vector<std::string_view>> locked;
    for (const lock::Project& p : projects)
        if (!p.identifiers.empty()) locked[p.identifiers.front()].push_back(p.version);
    const SyncedEntries synced(outcome);
    bool removed = false;
    for (const std::string& iri : env::env_installed_iris(stage.env())) {
        const auto found = locked.find(iri);
        const std::vector<std::string_view>* locked_versions = found == locked.end() ? nullptr : &found->second;
        if (!locked_versions)
            platform::log::debug(log_targets::sync, "deleting project `{}` from env: not present in lock", iri);
        const auto positions = prunable_entries(stage, iri, synced, locked_versions);
        if (positions.empty()) continue;
        for (const std::size_t position : positions) {
            const std::string& version = stage.entries()[position].version;
            if (locked_versions)
                platform::log::debug(log_targets::sync,
                                     "deleting project `{}` version {} from env: not present in lock", iri, version);
            outcome.pruned.push_back({iri, version});
        }
        stage.take_out(positions, iri);
        removed = true;
    }
    if (removed)
        if (auto written = stage.commit(); !written)
            return std::unexpected(manifest_write_error(std::move(written.error())));
    return removed;
}

} // namespace

std::expected<void, SyncError> sync_env_to_lock(const std::vector<lock::Project>& projects,
                                                env::LocalDirectoryEnvironment& env, const SyncStorages& storages,
                                                const ProvidedProjects& provided, bool no_prune, SyncOutcome& outcome) {
    platform::log::log_progress(log_targets::sync, "Syncing", "env");
    env::EnvManifestStage stage(env);
    const std::size_t installed_before = outcome.installed.size();
    DownloadWindow downloads(expected_downloads(projects, stage, storages, provided));
    if (auto released = stage.release(foreseen_replacements(projects, stage, provided)); !released)
        return std::unexpected(manifest_write_error(std::move(released.error())));
    InstallsAhead ahead(projects, storages);
    bool changed = false;
    for (std::size_t position = 0; position < projects.size(); ++position) {
        const lock::Project& project = projects[position];
        downloads.reach(position);
        ahead.fill(position, stage, provided);
        const auto copied = ahead.take(position);
        auto installed = sync_project(project, stage, storages, provided, outcome, copied.get());
        if (!installed) {
            // What was installed before the failure stays installed and recorded.
            (void)commit_installs(stage, outcome, installed_before);
            return std::unexpected(std::move(installed.error()));
        }
        changed = changed || *installed;
    }
    if (auto committed = commit_installs(stage, outcome, installed_before); !committed) return committed;
    if (!no_prune) {
        auto removed = prune(projects, stage, outcome);
        if (!removed) return std::unexpected(std::move(removed.error()));
        changed = changed || *removed;
    }
    if (!changed) platform::log::info(log_targets::sync, "{:12} nothing to do: env is already up to date", "");
    return {};
}

} // namespace bundra::operations
