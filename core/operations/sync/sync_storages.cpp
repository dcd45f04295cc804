/*
 * Builds the storages a sync draws on and opens each kind of locked source as a `SourcedProject`.
 * `sync_storages_over` spreads one base directory, fetcher and runtime over the storages, and each
 * `open_sync_` function takes the matching storage with a source from the lock. Local sources are
 * resolved against the base directory, while the fetched remote ones are parsed as URLs and
 * wrapped in a `BlockingProjectReader`. Every failure comes back as a `SyncError`, so callers need
 * not know the error types of the project classes.
 */
#include "core/operations/sync/sync_storages.hpp"

#include "core/model/user_relative_path.hpp"
#include "core/project/blocking_project_reader.hpp"
#include "platform/url/url.hpp"

#include <utility>

namespace bundra::operations {
namespace {

using env::SyncError;
using project::SourcedProject;

// Wraps a failure of any type in `SyncError::ProjectRead`. An lvalue argument makes `Failure` a
// reference type, so `remove_cvref_t` strips it to name the plain error type for `make_error`.
template <class Failure>
std::unexpected<SyncError> storage_read_failure(Failure&& failure) {
    return std::unexpected(SyncError(
        SyncError::ProjectRead{platform::make_error<std::remove_cvref_t<Failure>>(std::forward<Failure>(failure))}));
}

// The error keeps the URL text as the lock gave it, next to the parser's own error.
std::expected<platform::url::Url, SyncError> parse_remote(const std::string& url) {
    auto parsed = platform::url::Url::parse(url);
    if (!parsed) return std::unexpected(SyncError(SyncError::InvalidRemoteSource{url, std::move(parsed.error())}));
    return std::move(*parsed);
}

} // namespace

SyncStorages sync_storages_over(std::string base_dir, std::shared_ptr<const project::RemoteFetcher> fetcher,
                                project::RuntimeHandle runtime) {
    // Built once and copied into the three remote members below, so they all work with the same
    // fetcher and runtime.
    const RemoteSyncStorage remote{std::move(fetcher), std::move(runtime)};
    // Designated initializers run in order: `src_path` copies `base_dir` before `kpar_path` moves
    // it. Moving in the earlier one would leave the later storage with a moved-from string.
    return SyncStorages{.src_path = LocalSyncStorage{base_dir},
                        .remote_src = remote,
                        .kpar_path = LocalSyncStorage{std::move(base_dir)},
                        .remote_kpar = remote,
                        .index_kpar = remote,
                        .remote_git = GitSyncStorage{}};
}

std::expected<SourcedProject, SyncError> open_sync_src_path(const LocalSyncStorage& storage,
                                                            const lock::Source::LocalSrc& source,
                                                            const lock::Project& locked) {
    // The path is resolved first, and a path that cannot be resolved ends the open before any
    // project is made.
    auto dir = model::user_relative_path(storage.base_dir, source.src_path);
    if (!dir) return storage_read_failure(project::ProjectError(project::ProjectError::Path{std::move(dir.error())}));
    auto project = project::LocalSrcProject::at(std::move(*dir));
    // The project is located by the resolved directory but also keeps the path as the lock writes
    // it.
    project.nominal_path = source.src_path;
    project.known_checksum = source.checksum;
    project.expected_name = locked.name;
    project.expected_publisher = locked.publisher;
    return SourcedProject(SourcedProject::LocalSrc{std::move(project)});
}

std::expected<SourcedProject, SyncError> open_sync_kpar_path(const LocalSyncStorage& storage,
                                                             const lock::Source::LocalKpar& source,
                                                             const lock::Project& locked) {
    auto file = model::user_relative_path(storage.base_dir, source.kpar_path);
    if (!file) return storage_read_failure(project::LocalKparError(project::LocalKparError::Path{std::move(file.error())}));
    // No size or digest expected: the sync compares the archive's digest itself and reports a
    // mismatch with both checksums.
    project::LocalKparProject project(std::move(*file), source.kpar_path);
    // Name and publisher come from the locked project, since the source itself holds only the
    // archive's location and digest.
    project.expected_name = locked.name;
    project.expected_publisher = locked.publisher;
    return SourcedProject(SourcedProject::LocalKpar{std::move(project)});
}

// The only opener that passes the parsed URL on; the two archive openers below parse it just to
// check it.
std::expected<SourcedProject, SyncError> open_sync_remote_src(const RemoteSyncStorage& storage,
                                                              const lock::Source::RemoteSrc& source) {
    auto url = parse_remote(source.remote_src);
    if (!url) return std::unexpected(std::move(url.error()));
    return SourcedProject(SourcedProject::RemoteSrc{project::BlockingProjectReader(
        project::RemoteSrcProject(std::move(*url), storage.fetcher, source.checksum), storage.runtime)});
}

std::expected<SourcedProject, SyncError> open_sync_remote_kpar(const RemoteSyncStorage& storage,
                                                               const lock::Source::RemoteKpar& source) {
    // The parsed URL is dropped at the end of this statement, because the factory below takes the
    // text. Checking first makes a malformed URL an `InvalidRemoteSource`, whereas failures of the
    // factory are reported as `ProjectRead`.
    if (auto url = parse_remote(source.remote_kpar); !url) return std::unexpected(std::move(url.error()));
    auto project = project::remote_kpar_project_from_url(
        source.remote_kpar, storage.fetcher, project::ExpectedArchive{source.kpar_size, source.kpar_digest});
    if (!project) return storage_read_failure(std::move(project.error()));
    return SourcedProject(
        SourcedProject::RemoteKpar{project::BlockingProjectReader(std::move(*project), storage.runtime)});
}

std::expected<SourcedProject, SyncError> open_sync_index_kpar(const RemoteSyncStorage& storage,
                                                              const lock::Source::IndexKpar& source) {
    if (auto url = parse_remote(source.index_kpar); !url) return std::unexpected(std::move(url.error()));
    // Size and digest go in from the lock as separate arguments here, where the remote archive
    // takes them as one `ExpectedArchive`.
    auto project =
        project::index_kpar_project_from_url(source.index_kpar, storage.fetcher, source.kpar_size, source.kpar_digest);
    if (!project) return storage_read_failure(std::move(project.error()));
    return SourcedProject(
        SourcedProject::IndexKpar{project::BlockingProjectReader(std::move(*project), storage.runtime)});
}

// Git failures become `GitDownload` with the URL, not `ProjectRead`, and the URL is not run
// through `parse_remote`. The project is returned without a `BlockingProjectReader`, so no runtime
// is needed.
std::expected<SourcedProject, SyncError> open_sync_remote_git(const GitSyncStorage&,
                                                              const lock::Source::RemoteGit& source) {
    auto project = project::git_project_new(source.remote_git);
    if (!project)
        return std::unexpected(SyncError(SyncError::GitDownload{
            source.remote_git, platform::make_error<project::GitProjectError>(std::move(project.error()))}));
    return SourcedProject(SourcedProject::RemoteGit{std::move(*project)});
}

} // namespace bundra::operations
