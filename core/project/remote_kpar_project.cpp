/*
 * Serves a remote archive through a download cell, which holds the URL, the fetcher and what the
 * download must match. The factory only parses the URL; the methods here that need the archive
 * call `cell_.ensure()` first and pass its failure on, except the probe, which logs it. An
 * expectation, when present, takes precedence over the downloaded size and digest.
 */
#include "core/project/remote_kpar_project.hpp"

#include "core/project/log_targets.hpp"
#include "platform/log/logger.hpp"

namespace bundra::project {

namespace {

DownloadExpectation download_expectation(const std::optional<ExpectedArchive>& expectation) {
    if (!expectation) return {};
    return DownloadExpectation{expectation->size, expectation->digest};
}

} // namespace

// `expectation` is copied rather than moved, because both the member and the cell's download check
// are built from it.
RemoteKparProject::RemoteKparProject(std::string url, std::shared_ptr<const RemoteFetcher> fetcher,
                                     std::optional<ExpectedArchive> expectation)
    : expectation_(expectation), cell_(std::move(url), std::move(fetcher), download_expectation(expectation)) {}

std::expected<RemoteKparProject, KparDownloadError>
remote_kpar_project_from_url(std::string_view url, std::shared_ptr<const RemoteFetcher> fetcher,
                             std::optional<ExpectedArchive> expectation) {
    auto parsed = parse_kpar_url(url);
    if (!parsed) return std::unexpected(parsed.error());
    return RemoteKparProject(std::move(*parsed), std::move(fetcher), std::move(expectation));
}

std::expected<std::vector<Source>, KparDownloadError> RemoteKparProject::lock_sources(const LockContext&) const {
    // The expected size and digest already say all that a lock entry needs, so nothing is
    // downloaded and a wrong archive is not noticed here.
    if (expectation_)
        return std::vector<Source>{Source{Source::RemoteKpar{url(), expectation_->size, expectation_->digest}}};
    auto downloaded = cell_.ensure();
    if (!downloaded) return std::unexpected(downloaded.error());
    return std::vector<Source>{Source{Source::RemoteKpar{url(), (*downloaded)->size, (*downloaded)->digest}}};
}

// The download comes first even when the digest is already known, so a checksum is never reported
// for an archive that could not be obtained.
std::expected<std::optional<StoredChecksum>, KparDownloadError> RemoteKparProject::stored_checksum_hex() const {
    auto downloaded = cell_.ensure();
    if (!downloaded) return std::unexpected(downloaded.error());
    return StoredChecksum::kpar(expectation_ ? expectation_->digest : (*downloaded)->digest);
}

// The download is tried whatever the log level, as it stands in the initialiser of the `if`; only
// the logging depends on the level.
bool RemoteKparProject::probe_invalid() const {
    // The chain is formatted only for a reader of Debug records.
    if (auto downloaded = cell_.ensure();
        !downloaded && platform::log::enabled(platform::log::Level::Debug, log_targets::remote_kpar_download))
        platform::log::debug(log_targets::remote_kpar_download, "error downloading/reading a kpar: {}",
                             platform::format_error_chain(downloaded.error()));
    return false;
}

} // namespace bundra::project
