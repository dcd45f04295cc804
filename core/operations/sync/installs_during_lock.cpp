#include "core/operations/sync/installs_during_lock.hpp"

#include "core/env/sync_open_files.hpp"
#include "core/operations/sync/sync_will_install.hpp"
#include "core/project/kpar_download.hpp"

#include <utility>
#include <variant>

namespace bundra::operations {
namespace {

// As many downloads at once, and as many declared bytes, as a sync keeps ahead of its installs.
constexpr std::size_t kLockTimeDownloads = 16;
constexpr std::uint64_t kLockTimeDeclaredBytes = 64ull * 1024 * 1024;
// The archives whose installs wait for the sync, downloaded and copied, together.
constexpr std::uint64_t kLockTimeBegunBytes = 512ull * 1024 * 1024;
// Downloads waiting for room: past these, the sync begins the installs itself (an index may
// declare its archives empty, which the bound on their sizes would not hold).
constexpr std::size_t kMostWaitingDownloads = 256;
// Installs begun and not taken, each holding its archive and copy open: fewer under a low limit of
// open files.
constexpr std::size_t kMostBegunInstalls = 256;

std::string begun_key(const lock::Project& project) {
    std::string key(project.identifiers.front());
    key.push_back('\0');
    key.append(project.version);
    return key;
}

std::uint64_t declared_bytes(const ExpectedDownload& download) {
    return download.expected.size.value_or(download.expected.max_bytes);
}

// The size the lock records for the archive of an entry with one archive source.
std::uint64_t archive_bytes(const lock::Project& entry) {
    return std::visit(
        [](const auto& source) -> std::uint64_t {
            if constexpr (requires { source.kpar_size; })
                return source.kpar_size;
            else
                return 0;
        },
        entry.sources.front().variant);
}

// The entry as the finished lock will hold it (its sources sorted, digests lower-cased), so that
// it opens exactly as the sync would open it.
lock::Project finished_form(const lock::Project& entry) {
    lock::Lock single{std::string(lock::kLockVersion), {entry}};
    return std::move(lock::canonicalize_lock(std::move(single)).projects.front());
}

} // namespace

InstallsDuringLock::InstallsDuringLock(SyncStorages storages, std::optional<env::LocalDirectoryEnvironment> env,
                                       std::string_view new_env_path, const ProvidedProjects& provided)
    : work_stage_(env ? env::open_env_stage(*env) : env::open_stage_beside_new_env(new_env_path)),
      storages_(std::move(storages)), env_(env ? std::move(*env) : env::LocalDirectoryEnvironment{}), stage_(env_),
      provided_(provided), most_begun_(env::sync_width(kMostBegunInstalls)),
      most_downloading_(env::sync_width(kLockTimeDownloads)), workers_(env::CopyWorkers::default_threads()) {}

InstallsDuringLock::~InstallsDuringLock() {
    for (const std::string& key : downloading_) {
        const ExpectedDownload& download = *begun_.at(key).download;
        download.fetcher->abandon_prefetch(download.url);
    }
}

void InstallsDuringLock::entry_locked(const lock::Project& locked) {
    if (locked.identifiers.empty() || locked.sources.size() != 1) return;
    lock::Project entry = finished_form(locked);
    std::string key = begun_key(entry);
    if (begun_.contains(key)) return; // one install per IRI and version, as the sync makes
    if (!sync_will_install(entry, stage_, provided_)) return;
    if (waiting_.size() >= kMostWaitingDownloads || begun_.size() >= most_begun_) return;
    auto ahead = open_archive_ahead(entry, storages_);
    if (!ahead) return;
    const std::uint64_t bytes = archive_bytes(entry);
    if (begun_bytes_ + bytes > kLockTimeBegunBytes) return;
    begun_bytes_ += bytes;
    auto download = archive_download_of(entry.sources.front(), storages_, 0);
    if (!download) { // a local archive: nothing to wait for
        copy_archive_ahead(*ahead, entry, workers_);
        begun_.emplace(std::move(key), Begun{std::move(entry), std::move(ahead), std::nullopt, bytes});
        return;
    }
    waiting_.push_back(key);
    begun_.emplace(std::move(key), Begun{std::move(entry), std::move(ahead), std::move(download), bytes, true});
    start_downloads();
}

// Taking a download still on its way would hold the lock for its whole answer (one round trip
// after another where the downloads got no room to start ahead): the downloads are taken once
// answered, and the next ones wait for their room.
void InstallsDuringLock::start_downloads() {
    copy_answered_downloads();
    while (!waiting_.empty()) {
        Begun& next = begun_.at(waiting_.front());
        const std::uint64_t declared = declared_bytes(*next.download);
        if (!downloading_.empty() &&
            (downloading_.size() >= most_downloading_ || declared_bytes_ + declared > kLockTimeDeclaredBytes))
            return;
        project::prefetch_kpar(*next.download->fetcher, next.download->url, next.download->expected);
        next.waiting = false;
        declared_bytes_ += declared;
        downloading_.push_back(std::move(waiting_.front()));
        waiting_.pop_front();
    }
}

void InstallsDuringLock::copy_download(const std::string& key) {
    Begun& begun = begun_.at(key);
    declared_bytes_ -= declared_bytes(*begun.download);
    begun.download.reset();
    copy_archive_ahead(*begun.ahead, begun.entry, workers_);
}

void InstallsDuringLock::copy_answered_downloads() {
    std::erase_if(downloading_, [this](const std::string& key) {
        const ExpectedDownload& download = *begun_.at(key).download;
        if (!download.fetcher->answered_ahead(download.url)) return false;
        copy_download(key);
        return true;
    });
}

void InstallsDuringLock::lock_done() {
    for (const std::string& key : downloading_)
        copy_download(key);
    downloading_.clear();
    // Not begun: the sync installs them itself, with its own downloads ahead.
    for (const std::string& key : waiting_) {
        begun_bytes_ -= begun_.at(key).archive_bytes;
        begun_.erase(key);
    }
    waiting_.clear();
}

bool InstallsDuringLock::holds(const lock::Project& project) const {
    if (project.identifiers.empty()) return false;
    const auto found = begun_.find(begun_key(project));
    return found != begun_.end() && !found->second.waiting && found->second.entry == project && found->second.ahead;
}

std::unique_ptr<CopiedAhead> InstallsDuringLock::take(const lock::Project& project) {
    if (!holds(project)) return nullptr;
    Begun& begun = begun_.at(begun_key(project));
    if (begun.download) { // still running: taken now, in the lock's stead
        const std::string key = begun_key(project);
        std::erase(downloading_, key);
        copy_download(key);
    }
    begun_bytes_ -= begun.archive_bytes;
    return std::move(begun.ahead);
}

} // namespace bundra::operations
