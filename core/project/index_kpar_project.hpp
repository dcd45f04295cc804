#pragma once

#include "core/project/kpar_download_cell.hpp"
#include "core/project/lock_source.hpp"
#include "core/project/stored_checksum.hpp"
#include "platform/url/url.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::project {

// The `project.kpar` of one version in a package index, whose size and digest the index gives;
// downloaded once when first needed and checked against both.
class IndexKparProject {
public:
    using Error = KparDownloadError;

    const std::string& url() const { return cell_.url(); }
    std::uint64_t expected_size() const { return size_; }
    const std::string& expected_digest() const { return digest_; }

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
    // The index's values; nothing is downloaded.
    std::expected<std::vector<Source>, KparDownloadError> lock_sources(const LockContext& context) const;
    // Downloads and verifies the archive before answering the expected digest.
    std::expected<std::optional<StoredChecksum>, KparDownloadError> stored_checksum_hex() const;

private:
    friend std::expected<IndexKparProject, KparDownloadError>
        index_kpar_project_from_url(std::string_view, std::shared_ptr<const RemoteFetcher>, std::uint64_t, std::string);
    friend IndexKparProject index_kpar_project_from_url(const platform::url::Url&, std::shared_ptr<const RemoteFetcher>,
                                                        std::uint64_t, std::string);
    IndexKparProject(std::string url, std::shared_ptr<const RemoteFetcher> fetcher, std::uint64_t size,
                     std::string digest);

    std::uint64_t size_;
    std::string digest_;
    KparDownloadCell cell_;
};

// Nothing is fetched here.
std::expected<IndexKparProject, KparDownloadError>
index_kpar_project_from_url(std::string_view url, std::shared_ptr<const RemoteFetcher> fetcher,
                            std::uint64_t expected_size, std::string expected_digest);
// The same of a URL parsed already, which is taken as it is.
IndexKparProject index_kpar_project_from_url(const platform::url::Url& url, std::shared_ptr<const RemoteFetcher> fetcher,
                                             std::uint64_t expected_size, std::string expected_digest);

} // namespace bundra::project
