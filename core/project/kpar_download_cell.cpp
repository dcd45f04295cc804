/*
 * Answers reads of a remote archive from one stored download. Each read first calls `ensure`,
 * which runs `download_kpar` if nothing is stored yet, then hands the archive to the matching
 * `kpar_` function. Download errors pass through unchanged and archive errors are wrapped as
 * `KPar`, so callers handle a single error type. `parse_kpar_url` works without a cell.
 */
#include "core/project/kpar_download_cell.hpp"

#include "core/project/kpar_member_extraction.hpp"

#include "platform/url/url.hpp"

namespace bundra::project {

namespace {

// Reads from the downloaded archive fail as `KPar` and leave the download in place.
template <class T>
std::expected<T, KparDownloadError> as_download_result(std::expected<T, LocalKparError> read) {
    if (!read) return std::unexpected(KparDownloadError::KPar{std::move(read.error())});
    return std::move(*read);
}

} // namespace

std::expected<const DownloadedKpar*, KparDownloadError> KparDownloadCell::ensure() const {
    if (!downloaded_) {
        auto downloaded = download_kpar(*fetcher_, url_, expected_);
        if (!downloaded) return std::unexpected(std::move(downloaded.error()));
        downloaded_.emplace(std::move(*downloaded));
    }
    // Points into the cell itself. Later calls never replace the stored value, so the pointer
    // holds until the cell is moved, assigned or destroyed.
    return &*downloaded_;
}

std::expected<model::ProjectFiles, KparDownloadError> KparDownloadCell::read_project() const {
    auto downloaded = ensure();
    if (!downloaded) return std::unexpected(downloaded.error());
    return as_download_result(kpar_read_project_files((*downloaded)->archive));
}

std::expected<KparInfo, KparDownloadError> KparDownloadCell::read_info() const {
    auto downloaded = ensure();
    if (!downloaded) return std::unexpected(downloaded.error());
    return as_download_result(kpar_read_info_file((*downloaded)->archive));
}

std::expected<KparMeta, KparDownloadError> KparDownloadCell::read_meta() const {
    auto downloaded = ensure();
    if (!downloaded) return std::unexpected(downloaded.error());
    return as_download_result(kpar_read_meta_file((*downloaded)->archive));
}

std::expected<platform::fs::File, KparDownloadError> KparDownloadCell::read_source(std::string_view path) const {
    auto downloaded = ensure();
    if (!downloaded) return std::unexpected(downloaded.error());
    return as_download_result(kpar_open_source((*downloaded)->archive, path));
}

std::expected<void, KparDownloadError> KparDownloadCell::stream_source(std::string_view path,
                                                                      const MemberSink& sink) const {
    auto downloaded = ensure();
    if (!downloaded) return std::unexpected(downloaded.error());
    // `as_download_result` cannot serve here: it moves out `*read`, and a `void` result has no
    // value to move, so the error is wrapped by hand.
    if (auto streamed = kpar_stream_source((*downloaded)->archive, path, sink); !streamed)
        return std::unexpected(KparDownloadError::KPar{std::move(streamed.error())});
    return {};
}

std::expected<std::string, KparDownloadError> parse_kpar_url(std::string_view text) {
    auto url = platform::url::Url::parse(text);
    // The error carries the text as given; success returns the serialised form, which may differ
    // from the input.
    if (!url)
        return std::unexpected(KparDownloadError::ParseUrl{
            std::string(text), platform::make_error<platform::url::ParseError>(std::move(url.error()))});
    return url->href();
}

} // namespace bundra::project
