#include "core/operations/sync/sync_env_to_lock.hpp"

#include "core/env/ascending_positions.hpp"
#include "core/env/copy_workers.hpp"
#include "core/env/env_entry_queries.hpp"
#include "core/env/env_manifest.hpp"
#include "core/env/env_manifest_stage.hpp"
#include "core/env/installed_entry_check.hpp"
#include "core/env/installed_files_flush.hpp"
#include "core/env/local_env_error.hpp"
#include "core/env/sync_install.hpp"
#include "core/operations/sync/copied_ahead.hpp"
#include "core/operations/sync/installs_during_lock.hpp"
#include "core/operations/sync/refresh_editable_entries.hpp"
#include "core/operations/log_targets.hpp"
#include "core/operations/sync/sync_downloads_ahead.hpp"
#include "core/operations/sync/sync_source_kind.hpp"
#include "core/operations/sync/sync_will_install.hpp"
#include "platform/interrupt/interrupt_flag.hpp"
#include "platform/interrupt/interrupted_error.hpp"
#include "platform/log/logger.hpp"
#include "platform/log/progress.hpp"
#include "platform/text/control_escape.hpp"
#include "platform/text/packed_texts.hpp"
#include "platform/text/text_table.hpp"

#include <algorithm>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace bundra::operations {
namespace {

using env::SyncError;
using lock::Source;

SyncError env_write_error(env::LocalEnvError error) {
    return SyncError(SyncError::EnvWrite{platform::make_error<env::LocalEnvError>(std::move(error))});
}

SyncError manifest_write_error(platform::fs::FsIoError error) {
    return env_write_error(env::LocalEnvError(env::LocalEnvError::Io{std::move(error)}));
}

bool is_user_entry(const env::EnvProject& entry) { return entry.editable || entry.workspace; }

// Whether the entry that stands for `project` is borne out by its directory (`InstalledEntryCheck`).
// One that is not loses its recorded checksum, so the sync installs it again in its place; a line
// says which and why.
std::expected<bool, SyncError> entry_borne_out(env::InstalledEntryCheck& check, env::EnvManifestStage& stage,
                                               const lock::Project& project, const InstalledEntry& installed) {
    const env::EnvProject& entry = stage.entries()[installed.position];
    auto damage = check.damage(entry);
    if (!damage) return std::unexpected(manifest_write_error(std::move(damage.error())));
    if (!*damage) return true;
    using platform::text::escape_control_characters;
    platform::log::warn(log_targets::sync, "`{}` {} in `{}` is damaged: {}; installing it again",
                        escape_control_characters(installed.identifier), escape_control_characters(project.version),
                        escape_control_characters(entry.path), escape_control_characters(**damage));
    stage.update(installed.position).checksum.reset();
    return false;
}

// The identifier each locked project is installed under, `env.toml` trusted only as far as the
// directory of each entry the sync would keep bears it out. `locked_entries` tells, by position,
// the entries found for a locked project's first identifier at its version.
std::expected<std::vector<std::optional<std::string_view>>, SyncError>
checked_installed_identifiers(const std::vector<lock::Project>& projects, env::EnvManifestStage& stage,
                              env::InstalledEntryCheck& check, const ProvidedProjects& provided,
                              std::vector<bool>& locked_entries) {
    std::vector<std::optional<std::string_view>> identifiers;
    identifiers.reserve(projects.size());
    locked_entries.assign(stage.entries().size(), false);
    // The entries mostly lie in the lock's order: each project's is looked for first after the last
    // one found.
    std::size_t next_entry = 0;
    for (const lock::Project& project : projects) {
        std::optional<std::size_t> first_found;
        if (!project.identifiers.empty()) {
            first_found = stage.find(project.identifiers.front(), project.version, next_entry);
            if (first_found) {
                locked_entries[*first_found] = true;
                next_entry = *first_found + 1;
            }
        }
        auto installed = installed_entry(project, stage, first_found);
        if (installed && may_keep_installed(project, provided) && !is_user_entry(stage.entries()[installed->position])) {
            auto borne_out = entry_borne_out(check, stage, project, *installed);
            if (!borne_out) return std::unexpected(std::move(borne_out.error()));
            if (!*borne_out) installed.reset();
        }
        identifiers.push_back(installed ? std::optional(installed->identifier) : std::nullopt);
    }
    return identifiers;
}

// Whether each locked project is installed already, and so whether the sync installs it: asked
// of every project by the predictions (downloads, replacements, copies ahead) and again at its
// turn. Answered once each for the manifest as the sync found it; once an install has changed
// the manifest, every question is answered afresh from it.
class InstalledProjects {
public:
    // `identifiers`: the identifier each project is installed under as the sync found it.
    InstalledProjects(const std::vector<lock::Project>& projects, const env::EnvManifestStage& stage,
                      const ProvidedProjects& provided, std::vector<std::optional<std::string_view>> identifiers)
        : projects_(projects), stage_(stage), provided_(provided), identifiers_(std::move(identifiers)) {
        will_install_.reserve(projects.size());
        for (std::size_t position = 0; position < projects.size(); ++position)
            will_install_.push_back(needs_install(projects[position], provided, identifiers_[position]));
    }

    std::optional<std::string_view> identifier(std::size_t position) const {
        return stale_ ? installed_identifier(projects_[position], stage_) : identifiers_[position];
    }
    bool will_install(std::size_t position) const {
        if (!stale_) return will_install_[position];
        const lock::Project& project = projects_[position];
        return needs_install(project, provided_, installed_identifier(project, stage_));
    }
    // An install changed the manifest: the answers given for it no longer hold.
    void manifest_changed() { stale_ = true; }

private:
    const std::vector<lock::Project>& projects_;
    const env::EnvManifestStage& stage_;
    const ProvidedProjects& provided_;
    std::vector<std::optional<std::string_view>> identifiers_;
    std::vector<bool> will_install_;
    bool stale_ = false;
};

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

// The install of a project copied ahead, at its turn: the checks' results and records in the
// order a sync one at a time meets them, then the copy put in place.
std::expected<void, SyncError> install_copied(const std::string& iri, const lock::Project& project, CopiedAhead& ahead,
                                              env::EnvManifestStage& stage) {
    ahead.checked_records.write();
    if (!ahead.recorded) return std::unexpected(std::move(ahead.recorded.error()));
    std::expected<void, env::CopyProjectError> copied{};
    if (ahead.copied.valid()) copied = ahead.copied.get();
    return env::sync_install_copied({iri, project.version},
                                    {std::move(*ahead.recorded), *ahead.copy_dir, std::move(copied), &ahead.copy_records},
                                    stage);
}

// What every project's turn of one sync works with: whether each locked project is installed, the
// manifest the sync changes, where its projects come from, and the outcome it fills.
struct SyncPass {
    const InstalledProjects& installed_projects;
    env::EnvManifestStage& stage;
    const SyncSources& sources;
    SyncOutcome& outcome;
};

template <class S>
std::expected<void, SyncError> install_from(const S& source, const lock::Project& project, SyncPass& pass,
                                            CopiedAhead* ahead) {
    env::EnvManifestStage& stage = pass.stage;
    const SyncStorages& storages = pass.sources.storages;
    using K = SyncSourceKind<S>;
    if (project.identifiers.empty()) return std::unexpected(K::missing_iri(source));
    const std::string iri(project.identifiers.front());
    const auto& storage = K::storage(storages);
    if (!storage) return std::unexpected(K::missing_storage(iri));
    std::optional<std::expected<project::SourcedProject, SyncError>> opened_now;
    if (ahead) ahead->opened_records.write();
    auto& opened = ahead ? ahead->opened : opened_now.emplace(K::open(*storage, source, project));
    if (!opened) return std::unexpected(std::move(opened.error()));
    K::log_trying(iri, source);
    const auto dropped = drop_user_entries(stage, iri, project.version);
    auto installed = ahead ? install_copied(iri, project, *ahead, stage)
                           : env::sync_install_project({iri, project.version}, K::expected(source), *opened, stage);
    if (!installed)
        for (const std::size_t position : dropped)
            stage.restore(position);
    return installed;
}

SyncedProject synced(const lock::Project& project) {
    return {std::string(project.identifiers.front()), project.version};
}

// Syncs one locked project, with its copy when one was made ahead; true when it was installed.
std::expected<bool, SyncError> sync_project(std::size_t position, const lock::Project& project, SyncPass& pass,
                                            CopiedAhead* ahead) {
    const InstalledProjects& installed_projects = pass.installed_projects;
    const ProvidedProjects& provided = pass.sources.provided;
    SyncOutcome& outcome = pass.outcome;
    // Ctrl-C: the installs done stay recorded, those to come are not begun.
    if (platform::interrupt::interrupt_requested())
        return std::unexpected(SyncError(SyncError::ProjectRead{platform::make_error<platform::interrupt::InterruptedError>()}));
    if (!provided.empty()) {
        if (auto check = provided_check(project, provided)) {
            if (!*check) return std::unexpected(std::move(check->error()));
            platform::log::debug(log_targets::sync, "`{}` is marked as provided, skipping installation", **check);
            return false;
        }
    }
    if (project.sources.empty())
        return std::unexpected(SyncError(SyncError::MissingSource{project.identifiers.to_strings()}));
    if (const auto id = installed_projects.identifier(position)) {
        platform::log::debug(log_targets::sync, "`{}` found in .bundra", *id);
        outcome.kept.push_back(project.identifiers.front(), project.version);
        return false;
    }
    for (const Source& source : project.sources) {
        if (const auto* editable = std::get_if<Source::Editable>(&source.variant)) {
            platform::log::debug(log_targets::sync, "skipping installation of editable project from `{}`",
                                 editable->editable);
            if (!project.identifiers.empty()) outcome.kept.push_back(project.identifiers.front(), project.version);
            return false;
        }
        auto installed = std::visit(
            [&](const auto& s) -> std::expected<void, SyncError> {
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, Source::Editable>)
                    return {};
                else
                    return install_from(s, project, pass, ahead);
            },
            source.variant);
        if (!installed) return std::unexpected(std::move(installed.error()));
    }
    outcome.installed.push_back(synced(project));
    return true;
}

// The installed entries the installs are expected to replace in place: for each locked project
// that is neither provided nor present and installs from a source, the first entry of its IRI
// and version that is not the user's own. `env.toml` leaves them out (one write) before the
// first of them is replaced. Only a prediction: an install the sync does not reach leaves its
// entry as it was, and one not foreseen here releases its entry itself.
std::vector<std::size_t> foreseen_replacements(const std::vector<lock::Project>& projects,
                                               const env::EnvManifestStage& stage,
                                               const InstalledProjects& installed_projects) {
    std::vector<std::size_t> positions;
    for (std::size_t position = 0; position < projects.size(); ++position) {
        const lock::Project& project = projects[position];
        if (!installed_projects.will_install(position)) continue;
        if (std::holds_alternative<Source::Editable>(project.sources.front().variant)) continue;
        for (const std::size_t entry_position : stage.index().positions(project.identifiers.front())) {
            const env::EnvProject& entry = stage.entries()[entry_position];
            if (entry.version != project.version || is_user_entry(entry)) continue;
            positions.push_back(entry_position);
            break;
        }
    }
    return positions;
}

// The archive downloads the installs will make, in their order: each remote archive source of a
// project the sync installs, up to its first editable source, but for the installs begun during
// the lock, which took their own. Only a prediction, like the one above.
std::vector<ExpectedDownload> expected_downloads(const std::vector<lock::Project>& projects,
                                                 const InstalledProjects& installed_projects,
                                                 const SyncStorages& storages, const InstallsDuringLock* begun) {
    std::vector<ExpectedDownload> downloads;
    for (std::size_t position = 0; position < projects.size(); ++position) {
        const lock::Project& project = projects[position];
        if (!installed_projects.will_install(position) || (begun && begun->holds(project))) continue;
        for (const Source& source : project.sources) {
            if (std::holds_alternative<Source::Editable>(source.variant)) break;
            if (auto download = archive_download_of(source, storages, position)) downloads.push_back(std::move(*download));
        }
    }
    return downloads;
}

// Copies the archive installs of the coming projects on worker threads while the installs
// before them are put in place, so installs of different archives run on the machine's cores.
// Each is opened and checked here, on the coordinating thread, in lock order (the download is
// taken here too); only the copy into its private directory runs on a worker. An install begun
// during the lock is taken over as it stands. What the sync records, prints and reports stays as
// one install at a time: each copy is put in place at its project's turn, and a failure found
// ahead surfaces only there, with the log records each step wrote. When the sync stops early,
// what was copied ahead is removed unrecorded.
class InstallsAhead {
    // The copies begin at most a quarter as far ahead as the downloads (32): the download a copy
    // takes has then been under way for many installs. Reaching as far as the downloads, each new
    // copy took the download started that very turn and waited for its whole answer.
    static constexpr std::size_t kCopiesAheadMost = 8;

public:
    InstallsAhead(const std::vector<lock::Project>& projects, const SyncStorages& storages, InstallsDuringLock* begun)
        : projects_(projects), storages_(storages), begun_(begun),
          reach_(std::min<std::size_t>(2 * env::CopyWorkers::default_threads(), kCopiesAheadMost)) {
        if (!begun_) own_workers_.emplace(env::CopyWorkers::default_threads());
    }
    InstallsAhead(const InstallsAhead&) = delete;
    InstallsAhead& operator=(const InstallsAhead&) = delete;

    // The copies not taken by now never will be: those still queued skip their work. What the
    // workers still remove lies in the stage, which goes soon after the sync (the workers of
    // installs begun during the lock outlive this value): it is waited for.
    ~InstallsAhead() {
        for (auto& [position, ahead] : ready_)
            ahead->dropped->store(true);
        for (const std::future<void>& removal : removals_)
            removal.wait();
    }

    // Starts the copies of the projects from `position` on within reach.
    void fill(std::size_t position, const InstalledProjects& installed_projects) {
        for (next_ = std::max(next_, position); next_ < projects_.size() && next_ < position + reach_; ++next_) {
            const lock::Project& project = projects_[next_];
            if (!installed_projects.will_install(next_)) continue;
            auto ahead = begun_ ? begun_->take(project) : nullptr;
            if (!ahead) {
                // Its turn is now: a worker's copy would be waited for at once, so this thread
                // copies it at its turn, and no worker starts for a sync that installs one.
                if (next_ == position) continue;
                ahead = open_archive_ahead(project, storages_);
                if (!ahead) continue;
                copy_archive_ahead(*ahead, project, workers());
            }
            ready_.emplace(next_, std::move(ahead));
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

    // What is left of an install once its turn is over (its download's file, the emptied private
    // directory of its copy) is removed on a worker: here each removal waited for the workers'
    // new directories in the same stage, and the next install with it. The copy was taken, so
    // nothing waits for it; the fetcher it holds outlives the workers.
    void dispose(std::unique_ptr<CopiedAhead> done) {
        if (!done) return;
        auto removal = std::make_shared<std::packaged_task<void()>>(
            [held = std::shared_ptr<CopiedAhead>(std::move(done))]() mutable { held.reset(); });
        removals_.push_back(removal->get_future());
        workers().post([removal] { (*removal)(); });
    }

private:
    env::CopyWorkers& workers() { return begun_ ? begun_->workers() : *own_workers_; }

    const std::vector<lock::Project>& projects_;
    const SyncStorages& storages_;
    InstallsDuringLock* begun_;
    std::size_t reach_;
    std::size_t next_ = 0;
    std::map<std::size_t, std::unique_ptr<CopiedAhead>> ready_;
    std::vector<std::future<void>> removals_;     // of what the installs left, posted by `dispose`
    std::optional<env::CopyWorkers> own_workers_; // last: gone first, waiting for the copies above
};

// Writes what the installs changed, once their files are on the disk. When that fails, nothing
// they did is recorded, so they leave the outcome too.
std::expected<void, SyncError> commit_installs(env::EnvManifestStage& stage, SyncOutcome& outcome,
                                               std::size_t installed_before) {
    if (!stage.changed()) return {};
    auto written = env::flush_installed_files(stage);
    if (written) written = stage.commit();
    if (!written) {
        outcome.installed.resize(installed_before);
        return std::unexpected(manifest_write_error(std::move(written.error())));
    }
    return {};
}

using PositionsByIri = platform::text::TextTable<env::AscendingPositions>;

// The entries this sync kept or installed, as IRI and version: such an entry may also carry an
// IRI the lock does not name (the install merges identifiers), and pruning that IRI must not
// take the locked project with it. Positions in the outcome's lists, which pruning leaves alone.
class SyncedEntries {
public:
    explicit SyncedEntries(const SyncOutcome& outcome) : installed_(outcome.installed), kept_(outcome.kept) {}

    bool contains(const env::EnvProject& entry) {
        if (!by_iri_) by_iri_ = index();
        return std::ranges::any_of(entry.identifiers, [&](const std::string_view id) {
            const env::AscendingPositions* found = by_iri_->find(id);
            return found &&
                   std::ranges::any_of(found->view(), [&](std::size_t i) { return at(i).version == entry.version; });
        });
    }

private:
    // Made at the first question: a sync whose entries are all locked at their versions asks none.
    PositionsByIri index() const {
        PositionsByIri by_iri(installed_.size() + kept_.size());
        for (std::size_t i = 0; i < installed_.size() + kept_.size(); ++i)
            by_iri[at(i).iri].add(i);
        return by_iri;
    }
    SyncedProjectView at(std::size_t i) const {
        return i < installed_.size() ? SyncedProjectView(installed_[i]) : kept_[i - installed_.size()];
    }

    const std::vector<SyncedProject>& installed_;
    const SyncedProjects& kept_;
    std::optional<PositionsByIri> by_iri_;
};

// The locked projects by their first IRI.
PositionsByIri locked_by_iri(const std::vector<lock::Project>& projects) {
    PositionsByIri locked(projects.size());
    for (std::size_t position = 0; position < projects.size(); ++position)
        if (!projects[position].identifiers.empty()) locked[projects[position].identifiers.front()].add(position);
    return locked;
}

// The versions the lock names for one IRI: `positions` of its locked projects in `projects`,
// absent when the lock does not name the IRI.
struct LockedVersions {
    const std::vector<lock::Project>& projects;
    const env::AscendingPositions* positions;

    bool contain(const std::string& version) const {
        return positions &&
               std::ranges::any_of(positions->view(), [&](std::size_t p) { return projects[p].version == version; });
    }
};

// The entries of `iri` that pruning removes, ascending. Each entry is judged on its own: the
// user's workspace entries stay for the caller's rebuild, an entry this sync kept or installed
// stays, and so does one of a version the lock names for `iri`. Another entry's fate never
// carries over through a shared version.
std::vector<std::size_t> prunable_entries(const env::EnvManifestStage& stage, std::string_view iri,
                                          SyncedEntries& synced, const LockedVersions& locked) {
    std::vector<std::size_t> positions;
    for (const std::size_t position : stage.index().positions(iri)) {
        const env::EnvProject& e = stage.entries()[position];
        if (e.workspace || locked.contain(e.version) || synced.contains(e)) continue;
        positions.push_back(position);
    }
    return positions;
}

// Whether every entry that carries an identifier carries only one, and a locked project of that
// first identifier names its version (`locked_entries`, by position): then every IRI pruning
// would weigh is locked, and at the version of each entry that carries it, so it takes nothing
// out and has nothing to say. Asked first, as it answers for the usual sync at a lookup's price.
bool entries_all_locked(const env::EnvManifestStage& stage, const std::vector<bool>& locked_entries) {
    const std::vector<env::EnvProject>& entries = stage.entries();
    if (locked_entries.size() != entries.size()) return false;
    for (std::size_t position = 0; position < entries.size(); ++position) {
        std::size_t identifiers = 0;
        for ([[maybe_unused]] const auto& identifier : entries[position].identifiers)
            if (++identifiers > 1) return false;
        if (identifiers == 1 && !locked_entries[position]) return false;
    }
    return true;
}

// Takes what the lock does not name out of the manifest, in memory: the directories go once the
// next commit has written `env.toml` without them. True when anything was taken out.
// `locked_entries`: the entries found for locked projects (`checked_installed_identifiers`),
// where the entries have kept their positions since.
bool prune(const std::vector<lock::Project>& projects, env::EnvManifestStage& stage, SyncOutcome& outcome,
           const std::vector<bool>* locked_entries) {
    platform::log::debug(log_targets::sync, "pruning unneeded projects from env");
    if (locked_entries && entries_all_locked(stage, *locked_entries)) return false;
    const PositionsByIri locked = locked_by_iri(projects);
    SyncedEntries synced(outcome);
    bool removed = false;
    // Copied out: taking entries out changes the entries the IRIs were read from.
    const platform::text::PackedTexts iris = env::env_installed_iris_packed(stage.entries());
    for (std::size_t i = 0; i < iris.size(); ++i) {
        const std::string_view iri = iris[i];
        const env::AscendingPositions* locked_positions = locked.find(iri);
        if (!locked_positions)
            platform::log::debug(log_targets::sync, "deleting project `{}` from env: not present in lock", iri);
        const auto positions = prunable_entries(stage, iri, synced, {projects, locked_positions});
        if (positions.empty()) continue;
        for (const std::size_t position : positions) {
            const std::string& version = stage.entries()[position].version;
            if (locked_positions)
                platform::log::debug(log_targets::sync,
                                     "deleting project `{}` version {} from env: not present in lock", iri, version);
            outcome.pruned.push_back({std::string(iri), version});
        }
        stage.take_out(positions, iri);
        removed = true;
    }
    return removed;
}

// The sync's last write: the user's entries rebuilt, then the installed files on the disk and one
// `env.toml` that records them and leaves out what was taken out.
std::expected<void, SyncError> finish(const std::vector<lock::Project>& projects, env::EnvManifestStage& stage,
                                      SyncOutcome& outcome, std::size_t installed_before,
                                      const UserEntries* user_entries) {
    if (user_entries) {
        const std::string_view env_base = env::editable_entry_base(stage.env());
        stage.rebuild([&](std::vector<env::EnvProject>& entries) {
            return refresh_editable_entries(entries, env_base, projects, user_entries->project_root,
                                            user_entries->workspace);
        });
    }
    return commit_installs(stage, outcome, installed_before);
}

} // namespace

EnvSyncReport sync_env_to_lock(const std::vector<lock::Project>& projects, env::LocalDirectoryEnvironment& env,
                               const SyncSources& sources, const SyncOptions& options,
                               const UserEntries* user_entries) {
    const SyncStorages& storages = sources.storages;
    const ProvidedProjects& provided = sources.provided;
    InstallsDuringLock* begun = sources.begun;
    EnvSyncReport report;
    SyncOutcome& outcome = report.outcome;
    const auto failed = [&](SyncError error) {
        report.result = std::unexpected(std::move(error));
        return std::move(report);
    };
    platform::log::log_progress(log_targets::sync, "Syncing", "env");
    env::EnvManifestStage stage(env);
    const std::size_t installed_before = outcome.installed.size();
    env::InstalledEntryCheck check(stage);
    std::vector<bool> locked_entries;
    auto identifiers = checked_installed_identifiers(projects, stage, check, provided, locked_entries);
    if (!identifiers) return failed(std::move(identifiers.error()));
    InstalledProjects installed_projects(projects, stage, provided, std::move(*identifiers));
    DownloadWindow downloads(expected_downloads(projects, installed_projects, storages, begun));
    if (auto released = stage.release(foreseen_replacements(projects, stage, installed_projects)); !released)
        return failed(manifest_write_error(std::move(released.error())));
    InstallsAhead ahead(projects, storages, begun);
    SyncPass pass{installed_projects, stage, sources, outcome};
    // Mostly every project is kept: room for them at once.
    std::size_t kept_bytes = 0;
    for (const lock::Project& project : projects)
        kept_bytes += (project.identifiers.empty() ? 0 : project.identifiers.front().size()) + project.version.size();
    outcome.kept.reserve(projects.size(), kept_bytes);
    bool changed = false;
    for (std::size_t position = 0; position < projects.size(); ++position) {
        const lock::Project& project = projects[position];
        downloads.reach(position);
        ahead.fill(position, installed_projects);
        auto copied = ahead.take(position);
        auto installed = sync_project(position, project, pass, copied.get());
        ahead.dispose(std::move(copied));
        if (!installed) {
            // What was installed before the failure stays installed and recorded.
            (void)commit_installs(stage, outcome, installed_before);
            return failed(std::move(installed.error()));
        }
        if (*installed) installed_projects.manifest_changed();
        changed = changed || *installed;
    }
    stage.settle();
    // Entries keep their positions while nothing changed the manifest.
    const bool removed = !options.no_prune && prune(projects, stage, outcome,
                                                    changed || stage.changed() ? nullptr : &locked_entries);
    changed = changed || removed;
    if (auto finished = finish(projects, stage, outcome, installed_before, user_entries); !finished)
        return failed(std::move(finished.error()));
    check.mark_whole_check();
    if (!changed) platform::log::info(log_targets::sync, "{:12} nothing to do: env is already up to date", "");
    report.left_alone = stage.left_alone();
    return report;
}

} // namespace bundra::operations
