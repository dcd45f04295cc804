#pragma once

#include "core/project/kpar_download.hpp"
#include "core/project/kpar_member_extraction.hpp"
#include "core/project/kpar_project_files.hpp"

#include "platform/fs/file.hpp"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace bundra::project {

// The archive of a remote archive project, downloaded at the first read that needs it and kept
// for the life of the value; a failed download keeps nothing, so the next read tries again.
// The reads of the two project files and of sources are answered from the downloaded archive.
class KparDownloadCell {
public:
    KparDownloadCell(std::string url, std::shared_ptr<const RemoteFetcher> fetcher, DownloadExpectation expected)
        : url_(std::move(url)), fetcher_(std::move(fetcher)), expected_(std::move(expected)) {}

    const std::string& url() const { return url_; }
    std::expected<const DownloadedKpar*, KparDownloadError> ensure() const;

    std::expected<model::ProjectFiles, KparDownloadError> read_project() const;
    std::expected<KparInfo, KparDownloadError> read_info() const;
    std::expected<KparMeta, KparDownloadError> read_meta() const;
    std::expected<platform::fs::File, KparDownloadError> read_source(std::string_view path) const;
    std::expected<void, KparDownloadError> stream_source(std::string_view path, const MemberSink& sink) const;
    // The archive as an earlier read downloaded it; nullptr before that.
    const KparArchive* opened_kpar_archive() const { return downloaded_ ? &downloaded_->archive : nullptr; }

private:
    std::string url_;
    std::shared_ptr<const RemoteFetcher> fetcher_;
    DownloadExpectation expected_;
    mutable std::optional<DownloadedKpar> downloaded_;
};

// The URL's serialisation, or `ParseUrl` when the text is no valid URL.
std::expected<std::string, KparDownloadError> parse_kpar_url(std::string_view text);

} // namespace bundra::project
