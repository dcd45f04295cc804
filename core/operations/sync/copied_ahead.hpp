#pragma once

#include "core/env/copy_workers.hpp"
#include "core/env/env_checksum.hpp"
#include "core/env/env_put_project.hpp"
#include "core/env/sync_error.hpp"
#include "core/lock/lock.hpp"
#include "core/operations/sync/sync_downloads_ahead.hpp"
#include "core/operations/sync/sync_storages.hpp"
#include "core/project/sourced_project.hpp"
#include "core/project/stored_checksum.hpp"
#include "platform/log/record_hold.hpp"

#include <atomic>
#include <cstddef>
#include <expected>
#include <future>
#include <memory>
#include <optional>

namespace bundra::operations {

// An archive install opened, checked and copied ahead of its turn: opened and checked on the
// coordinating thread (the download is taken there), copied by a worker into a private
// directory. The sync puts it in place at its project's turn, or drops it unrecorded. The
// records each step wrote are held for that turn, to be written where the step would have come
// in an install made then.
struct CopiedAhead {
    std::expected<project::SourcedProject, env::SyncError> opened;
    std::optional<project::StoredChecksum> expected{}; // what the lockfile recorded
    std::expected<std::optional<env::EnvProjectChecksum>, env::SyncError> recorded{std::nullopt};
    // Set by the copy, on its worker: read only once `copied` is ready.
    std::optional<std::expected<env::ProjectCopyDir, env::EnvPutError>> copy_dir{};
    std::future<std::expected<void, env::CopyProjectError>> copied{};
    // Set when the value goes, so that a copy still queued does nothing.
    std::shared_ptr<std::atomic<bool>> dropped = std::make_shared<std::atomic<bool>>(false);
    platform::log::HeldRecords opened_records{};
    platform::log::HeldRecords checked_records{};
    // Kept by the copy, on its worker: read only once `copied` is ready.
    platform::log::HeldRecords copy_records{};

    // A copy still running uses `opened` and `copy_dir`: it ends before they go.
    ~CopiedAhead();
};

// The install of `project` from its one archive source, opened but nothing read yet; nullptr when
// it has no identifier, another kind of source or several, or the sync no storage for its kind.
std::unique_ptr<CopiedAhead> open_archive_ahead(const lock::Project& project, const SyncStorages& storages);

// Checks the opened archive against the lockfile's checksum (its download is taken here, on the
// calling thread) and, when that holds, has `workers` copy it into a new private directory.
void copy_archive_ahead(CopiedAhead& ahead, const lock::Project& project, env::CopyWorkers& workers);

// The download an install from `source` makes: its archive over the network, with the size and
// digest the lockfile recorded; nothing for other kinds or without a storage for the kind.
std::optional<ExpectedDownload> archive_download_of(const lock::Source& source, const SyncStorages& storages,
                                                    std::size_t position);

} // namespace bundra::operations
