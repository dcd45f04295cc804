#pragma once

#include "core/env/copy_workers.hpp"
#include "core/env/env_manifest_stage.hpp"
#include "core/env/env_stage.hpp"
#include "core/env/local_directory_env.hpp"
#include "core/lock/lock.hpp"
#include "core/lock/locked_entry_observer.hpp"
#include "core/operations/sync/copied_ahead.hpp"
#include "core/operations/provided_projects.hpp"
#include "core/operations/sync/sync_storages.hpp"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace bundra::operations {

// The archive installs a sync that locks first begins while its lock is still being computed.
// As the lock appends a project that the sync will install from one archive (neither provided
// nor installed already, as `env` stands), its download starts; a few run at a time within a
// bound on their declared sizes, each taken, checked and copied on a worker once its answer is
// in, and the next ones start as they leave room. The lock never waits for a download: those
// still waiting for room when it is done are left for the sync to begin itself. The archives
// begun and not yet taken by the sync are bounded by their sizes together too (disk): past that,
// the sync begins the rest itself. Nothing is placed or recorded here: the sync takes each copy
// at its project's turn, as it takes the copies it makes ahead itself, so what it records, prints
// and reports stays as one install at a time (its log records too: each install holds its own
// for that turn, at any level). What the sync does not take goes with the value: copies are
// waited for and removed, downloads not yet taken dropped. A lock that fails
// therefore leaves nothing behind. While the value lives, the temporary directories of its
// thread (downloads, copies) go into a stage of the environment, or beside where it will be
// made, so a process killed during the lock leaves them where the next sync removes them.
class InstallsDuringLock final : public lock::LockedEntryObserver {
public:
    // `env` is the environment the sync will install into, or nothing when it has none yet and
    // will make it at `new_env_path`. `provided` is held by reference and must outlive the value.
    // Made and ended on the thread that runs the lock and the sync.
    InstallsDuringLock(SyncStorages storages, std::optional<env::LocalDirectoryEnvironment> env,
                       std::string_view new_env_path, const ProvidedProjects& provided);
    InstallsDuringLock(SyncStorages, std::optional<env::LocalDirectoryEnvironment>, std::string_view,
                       ProvidedProjects&&) = delete;
    ~InstallsDuringLock() override;
    InstallsDuringLock(const InstallsDuringLock&) = delete;
    InstallsDuringLock& operator=(const InstallsDuringLock&) = delete;

    void entry_locked(const lock::Project& entry) override;

    // The lock is complete: every download still running is taken and its copy begun.
    void lock_done();

    // Whether an install of `project` (as the finished lock holds it) was begun here.
    bool holds(const lock::Project& project) const;
    // That install, its copy begun, for the sync to put in place; nullptr when none was begun.
    std::unique_ptr<CopiedAhead> take(const lock::Project& project);

    const SyncStorages& storages() const { return storages_; }
    env::CopyWorkers& workers() { return workers_; }

private:
    struct Begun {
        lock::Project entry; // in the finished lock's form
        std::unique_ptr<CopiedAhead> ahead;
        std::optional<ExpectedDownload> download; // while it runs untaken
        std::uint64_t archive_bytes = 0;          // as the lock records them
        bool waiting = false;                     // its download not started yet: not begun
    };

    // Takes the download of `key`, which leaves `downloading_`, and begins its copy.
    void copy_download(const std::string& key);
    // Takes every download whose whole answer is in: taking them waits for nothing.
    void copy_answered_downloads();
    // Starts the waiting downloads, oldest first, as far as the room taken ones left allows.
    void start_downloads();

    std::unique_ptr<env::EnvStage> work_stage_; // first: gone last, with what the others left in it
    SyncStorages storages_;
    env::LocalDirectoryEnvironment env_;
    env::EnvManifestStage stage_; // over `env_`, only read
    const ProvidedProjects& provided_;
    std::unordered_map<std::string, Begun> begun_; // by IRI and version
    std::deque<std::string> downloading_;           // keys whose download runs untaken, oldest first
    std::deque<std::string> waiting_;               // keys whose download waits for room, oldest first
    std::uint64_t declared_bytes_ = 0;               // their declared sizes together
    std::uint64_t begun_bytes_ = 0;                  // the archives of every install begun and not taken
    std::size_t most_begun_;                         // installs begun at once, within the open files
    std::size_t most_downloading_;                   // downloads under way at once, likewise
    env::CopyWorkers workers_;                      // last: gone first, waiting for the copies above
};

} // namespace bundra::operations
