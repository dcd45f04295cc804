/*
 * Prepares an archive install before its turn: `open_archive_ahead` opens the source, then
 * `copy_archive_ahead` checks it on the calling thread and posts the copy to a worker. Each step
 * leaves its result or error, and its log records, in the `CopiedAhead` value, and a failed step
 * keeps the later ones from starting. `archive_download_of` separately describes the network
 * download that such an install would need.
 */
#include "core/operations/sync/copied_ahead.hpp"

#include "core/env/sync_install.hpp"
#include "core/operations/sync/sync_source_kind.hpp"
#include "core/project/kpar_download_cell.hpp"

#include <string>
#include <utility>
#include <variant>

namespace bundra::operations {

CopiedAhead::~CopiedAhead() {
    // The flag goes up before the wait, so a copy still queued returns at once when a worker
    // reaches it.
    dropped->store(true);
    // A future from a packaged task does not wait when destroyed, so the wait is made here. It
    // ends only after a worker has run the task, so the workers must outlive this value. Without a
    // posted copy the future is not valid.
    if (copied.valid()) copied.wait();
}

std::unique_ptr<CopiedAhead> open_archive_ahead(const lock::Project& project, const SyncStorages& storages) {
    if (project.identifiers.empty() || project.sources.size() != 1) return nullptr;
    return std::visit(
        [&](const auto& source) -> std::unique_ptr<CopiedAhead> {
            using S = std::decay_t<decltype(source)>;
            // Decided at compile time, so `SyncSourceKind` is used for archive sources only.
            if constexpr (is_archive_source<S>) {
                using K = SyncSourceKind<S>;
                const auto& storage = K::storage(storages);
                if (!storage) return nullptr;
                platform::log::HeldRecords records;
                std::unique_ptr<CopiedAhead> ahead;
                {
                    // The hold ends with this block, before the records are moved into the result.
                    const platform::log::RecordHold hold(records);
                    ahead = std::make_unique<CopiedAhead>(K::open(*storage, source, project));
                }
                ahead->expected = K::expected(source);
                ahead->opened_records = std::move(records);
                return ahead;
            } else {
                return nullptr;
            }
        },
        project.sources.front().variant);
}

// The posted task points into `ahead`, which must stay at its address until the copy ends; it
// keeps nothing of `project`. The temporary parent is asked for while the task is being made, on
// the calling thread, since a stage can redirect that thread's temporary directories.
void copy_archive_ahead(CopiedAhead& ahead, const lock::Project& project, env::CopyWorkers& workers) {
    // A failed open keeps its error in `opened`, and `copied` stays without a future.
    if (!ahead.opened) return;
    {
        const platform::log::RecordHold hold(ahead.checked_records);
        ahead.recorded =
            env::sync_checked_checksum(project.identifiers.front(), project.version, ahead.expected, *ahead.opened);
    }
    if (!ahead.recorded) return;
    // The worker makes the copy's directory too (making directories is much of an install's
    // cost), where this thread would have made it. `copy_dir` is read only once the copy ended.
    auto copy = std::make_shared<std::packaged_task<std::expected<void, env::CopyProjectError>()>>(
        [opened = &*ahead.opened, copy_dir = &ahead.copy_dir, parent = platform::fs::default_temp_parent(),
         dropped = ahead.dropped, records = &ahead.copy_records]() -> std::expected<void, env::CopyProjectError> {
            if (dropped->load()) return {}; // nobody will read what it copies
            // The worker holds its own records, apart from those of the two steps on the calling
            // thread.
            const platform::log::RecordHold hold(*records);
            *copy_dir = env::make_project_copy_dir(parent);
            if (!**copy_dir) return {}; // reported from `copy_dir` at the install's turn
            auto copied =
                env::copy_project_into_dir(*opened, (**copy_dir)->dir, project::ProjectFileFlush::InPrivateCopy);
            // Read here, so that placing the copy at its turn does not read them back.
            if (copied) env::read_copied_records(***copy_dir);
            return copied;
        });
    ahead.copied = copy->get_future();
    // A packaged task cannot be copied; sharing it lets the posted callable be copied.
    workers.post([copy] { (*copy)(); });
}

std::optional<ExpectedDownload> archive_download_of(const lock::Source& source, const SyncStorages& storages,
                                                    std::size_t position) {
    const auto download = [&](const std::optional<RemoteSyncStorage>& storage, const std::string& url,
                              std::uint64_t size, const std::string& digest) -> std::optional<ExpectedDownload> {
        // A URL that does not parse gives nothing, just as a missing storage does, and no error is
        // reported from here.
        auto parsed = project::parse_kpar_url(url);
        if (!storage || !parsed) return std::nullopt;
        return ExpectedDownload{position, storage->fetcher, std::move(*parsed), project::DownloadExpectation{size, digest}};
    };
    if (const auto* remote = std::get_if<lock::Source::RemoteKpar>(&source.variant))
        return download(storages.remote_kpar, remote->remote_kpar, remote->kpar_size, remote->kpar_digest);
    if (const auto* indexed = std::get_if<lock::Source::IndexKpar>(&source.variant))
        return download(storages.index_kpar, indexed->index_kpar, indexed->kpar_size, indexed->kpar_digest);
    return std::nullopt;
}

} // namespace bundra::operations
