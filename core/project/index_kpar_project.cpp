/*
 * Serves an archive whose size and digest are known before it is downloaded. Both values go two
 * ways: into the download cell as its expectation, and into this object, which answers lock
 * sources from them without a download.
 */
#include "core/project/index_kpar_project.hpp"

namespace bundra::project {

// `digest` is needed twice, so it is copied and not moved: once for `digest_`, once for the cell's
// expectation.
IndexKparProject::IndexKparProject(std::string url, std::shared_ptr<const RemoteFetcher> fetcher, std::uint64_t size,
                                   std::string digest)
    : size_(size), digest_(digest), cell_(std::move(url), std::move(fetcher), DownloadExpectation{size, digest}) {}

std::expected<IndexKparProject, KparDownloadError>
index_kpar_project_from_url(std::string_view url, std::shared_ptr<const RemoteFetcher> fetcher,
                            std::uint64_t expected_size, std::string expected_digest) {
    auto parsed = parse_kpar_url(url);
    if (!parsed) return std::unexpected(parsed.error());
    return IndexKparProject(std::move(*parsed), std::move(fetcher), expected_size, std::move(expected_digest));
}

// Cannot fail, as the URL is parsed already, and so returns the project itself.
IndexKparProject index_kpar_project_from_url(const platform::url::Url& url, std::shared_ptr<const RemoteFetcher> fetcher,
                                             std::uint64_t expected_size, std::string expected_digest) {
    return IndexKparProject(url.href(), std::move(fetcher), expected_size, std::move(expected_digest));
}

std::expected<std::vector<Source>, KparDownloadError> IndexKparProject::lock_sources(const LockContext&) const {
    return std::vector<Source>{Source{Source::IndexKpar{url(), size_, digest_}}};
}

std::expected<std::optional<StoredChecksum>, KparDownloadError> IndexKparProject::stored_checksum_hex() const {
    // Only the failure matters here; after a success `digest_` can stand for the downloaded file.
    if (auto downloaded = cell_.ensure(); !downloaded) return std::unexpected(downloaded.error());
    return StoredChecksum::kpar(digest_);
}

} // namespace bundra::project
