#include "core/operations/sync/installs_during_lock.hpp"

#include "core/operations/sync/sync_will_install.hpp"
#include "core/project/kpar_download.hpp"
#include "platform/log/logger.hpp"

#include <utility>
#include <variant>

namespace bundra::operations {
namespace {

// As many downloads at once, and as many declared bytes, as a sync keeps ahead of its installs.
constexpr std::size_t kLockTimeDownloads = 16;
constexpr std::uint64_t kLockTimeDeclaredBytes = 64ull * 1024 * 1024;
// The archives whose installs wait for the sync, downloaded and copied, together.
constexpr std::uint64_t kLockTimeBegunBytes = 512ull * 1024 * 1024;

std::string begun_key(const lock::Project& project) {
    std::string key = project.identifiers.front();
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

bool installs_may_begin_during_lock() {
    return !platform::log::passes(platform::log::Level::Debug, platform::log::max_level());
}

InstallsDuringLock::InstallsDuringLock(SyncStorages storages, std::optional<env::LocalDirectoryEnvironment> env,
                                       std::string_view new_env_path, const ProvidedProjects& provided)
    : work_stage_(env ? env::open_env_stage(*env) : env::open_stage_beside_new_env(new_env_path)),
      storages_(std::move(storages)), env_(env ? std::move(*env) : env::LocalDirectoryEnvironment{}), stage_(env_),
      provided_(provided), workers_(env::CopyWorkers::default_threads()) {}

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
    while (!downloading_.empty() && (downloading_.size() >= kLockTimeDownloads ||
                                     declared_bytes_ + declared_bytes(*download) > kLockTimeDeclaredBytes))
        copy_oldest_download();
    project::prefetch_kpar(*download->fetcher, download->url, download->expected);
    declared_bytes_ += declared_bytes(*download);
    downloading_.push_back(key);
    begun_.emplace(std::move(key), Begun{std::move(entry), std::move(ahead), std::move(download), bytes});
}

void InstallsDuringLock::copy_oldest_download() {
    Begun& begun = begun_.at(downloading_.front());
    downloading_.pop_front();
    declared_bytes_ -= declared_bytes(*begun.download);
    begun.download.reset();
    copy_archive_ahead(*begun.ahead, begun.entry, workers_);
}

void InstallsDuringLock::lock_done() {
    while (!downloading_.empty())
        copy_oldest_download();
}

bool InstallsDuringLock::holds(const lock::Project& project) const {
    if (project.identifiers.empty()) return false;
    const auto found = begun_.find(begun_key(project));
    return found != begun_.end() && found->second.entry == project && found->second.ahead;
}

std::unique_ptr<CopiedAhead> InstallsDuringLock::take(const lock::Project& project) {
    if (!holds(project)) return nullptr;
    Begun& begun = begun_.at(begun_key(project));
    if (begun.download) { // still running: taken now, in the lock's stead
        std::erase(downloading_, begun_key(project));
        declared_bytes_ -= declared_bytes(*begun.download);
        begun.download.reset();
        copy_archive_ahead(*begun.ahead, begun.entry, workers_);
    }
    begun_bytes_ -= begun.archive_bytes;
    return std::move(begun.ahead);
}

} // namespace bundra::operations
