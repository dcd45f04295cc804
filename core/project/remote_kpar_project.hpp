#pragma once

#include "core/project/kpar_download_cell.hpp"
#include "core/project/local_kpar_project.hpp"
#include "core/project/lock_source.hpp"
#include "core/project/stored_checksum.hpp"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::project {

// A `.kpar` published at any http(s) URL, downloaded once when first needed. With an
// expectation (from a lockfile) the download must match it.
class RemoteKparProject {
public:
    using Error = KparDownloadError;

    const std::string& url() const { return cell_.url(); }
    const std::optional<ExpectedArchive>& expectation() const { return expectation_; }

    std::expected<model::ProjectFiles, KparDownloadError> read_project() const { return cell_.read_project(); }
    std::expected<KparInfo, KparDownloadError> read_info() const { return cell_.read_info(); }
    std::expected<KparMeta, KparDownloadError> read_meta() const { return cell_.read_meta(); }
    std::expected<platform::fs::File, KparDownloadError> read_source(std::string_view path) const {
        return cell_.read_source(path);
    }
    std::expected<void, KparDownloadError> stream_source(std::string_view path, const MemberSink& sink) const {
        return cell_.stream_source(path, sink);
    }
    const KparArchive* opened_kpar_archive() const { return cell_.opened_kpar_archive(); }
    // Without an expectation the archive is downloaded to learn its size and digest.
    std::expected<std::vector<Source>, KparDownloadError> lock_sources(const LockContext& context) const;
    // Always downloads (and so verifies) first.
    std::expected<std::optional<StoredChecksum>, KparDownloadError> stored_checksum_hex() const;
    // Never rejects the URL: a failed download is only logged, and the next read tries again.
    bool probe_invalid() const;

private:
    friend std::expected<RemoteKparProject, KparDownloadError>
        remote_kpar_project_from_url(std::string_view, std::shared_ptr<const RemoteFetcher>,
                                     std::optional<ExpectedArchive>);
    RemoteKparProject(std::string url, std::shared_ptr<const RemoteFetcher> fetcher,
                      std::optional<ExpectedArchive> expectation);

    std::optional<ExpectedArchive> expectation_;
    KparDownloadCell cell_;
};

// Nothing is fetched here.
std::expected<RemoteKparProject, KparDownloadError>
remote_kpar_project_from_url(std::string_view url, std::shared_ptr<const RemoteFetcher> fetcher,
                             std::optional<ExpectedArchive> expectation);

} // namespace bundra::project
