#pragma once

#include "core/env/sync_error.hpp"
#include "core/lock/lock.hpp"
#include "core/lock/source.hpp"
#include "core/operations/run_fetcher.hpp"
#include "core/project/remote_fetcher.hpp"
#include "core/project/runtime.hpp"
#include "core/project/sourced_project.hpp"

#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace bundra::operations {

// Local paths of a lockfile are read relative to this directory (the project's or the workspace's).
struct LocalSyncStorage {
    std::string base_dir;
};

// Remote sources are fetched through the operation's fetcher (which chooses credentials) and
// live as long as its runtime.
struct RemoteSyncStorage {
    std::shared_ptr<const project::RemoteFetcher> fetcher;
    project::RuntimeHandle runtime;
};

// The remote storage of a run: its fetcher, its runtime.
inline RemoteSyncStorage run_sync_remote(const RunResources& resources) {
    return {run_fetcher(resources), resources.runtime};
}

// Git sources are cloned into a private temporary directory.
struct GitSyncStorage {};

// One optional storage per installing source kind; a sync fails on a source whose kind has none.
struct SyncStorages {
    std::optional<LocalSyncStorage> src_path;
    std::optional<RemoteSyncStorage> remote_src;
    std::optional<LocalSyncStorage> kpar_path;
    std::optional<RemoteSyncStorage> remote_kpar;
    std::optional<RemoteSyncStorage> index_kpar;
    std::optional<GitSyncStorage> remote_git;
};

// All six storages: local paths below `base_dir`, remote sources through `fetcher`.
SyncStorages sync_storages_over(std::string base_dir, std::shared_ptr<const project::RemoteFetcher> fetcher,
                                project::RuntimeHandle runtime);

// Opens a project from one recorded source, touching neither disk nor network. Local paths and
// git URLs are the user's own (a usage of `../lib` beside the project, or of a repository of this
// machine, locks as written; a downloaded project's local usages never reach a lock), so they may
// leave the base directory; paths inside the projects opened stay confined by their readers.
// A URL that does not parse is `InvalidRemoteSource`, a git URL `GitDownload`, an absolute path
// `ProjectRead`. `Editable` sources are not installed and have no storage here.
// A local directory or archive must call itself what the lock entry `locked` says (name and
// publisher, or no publisher): it is read before its checksum is compared.
std::expected<project::SourcedProject, env::SyncError> open_sync_src_path(const LocalSyncStorage& storage,
                                                                          const lock::Source::LocalSrc& source,
                                                                          const lock::Project& locked);
std::expected<project::SourcedProject, env::SyncError> open_sync_kpar_path(const LocalSyncStorage& storage,
                                                                           const lock::Source::LocalKpar& source,
                                                                           const lock::Project& locked);
std::expected<project::SourcedProject, env::SyncError> open_sync_remote_src(const RemoteSyncStorage& storage,
                                                                            const lock::Source::RemoteSrc& source);
std::expected<project::SourcedProject, env::SyncError> open_sync_remote_kpar(const RemoteSyncStorage& storage,
                                                                             const lock::Source::RemoteKpar& source);
std::expected<project::SourcedProject, env::SyncError> open_sync_index_kpar(const RemoteSyncStorage& storage,
                                                                            const lock::Source::IndexKpar& source);
std::expected<project::SourcedProject, env::SyncError> open_sync_remote_git(const GitSyncStorage& storage,
                                                                            const lock::Source::RemoteGit& source);

} // namespace bundra::operations
