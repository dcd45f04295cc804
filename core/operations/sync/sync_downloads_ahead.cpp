#include "core/operations/sync/sync_downloads_ahead.hpp"

#include "core/env/sync_open_files.hpp"

namespace bundra::operations {
namespace {

// The copies ahead take downloads a quarter of this window ahead of the installs, so about three
// quarters of it are under way at once: at 16 the installs waited on a server 20 ms away.
constexpr std::size_t kDownloadsAhead = 32;
constexpr std::uint64_t kDeclaredBytesAhead = 64ull * 1024 * 1024;

std::uint64_t declared_size(const ExpectedDownload& download) {
    return download.expected.size.value_or(download.expected.max_bytes);
}

} // namespace

DownloadWindow::DownloadWindow(std::vector<ExpectedDownload> downloads)
    : downloads_(std::move(downloads)), most_ahead_(env::sync_width(kDownloadsAhead)) {}

DownloadWindow::~DownloadWindow() {
    for (std::size_t i = first_; i < next_; ++i)
        drop(i);
}

void DownloadWindow::drop(std::size_t index) const {
    const ExpectedDownload& download = downloads_[index];
    download.fetcher->abandon_prefetch(download.url);
}

void DownloadWindow::reach(std::size_t position) {
    // Taken by their installs, or not wanted after all (the install went another way).
    for (; first_ < downloads_.size() && downloads_[first_].position < position; ++first_) {
        if (first_ < next_) {
            drop(first_);
            bytes_ahead_ -= declared_size(downloads_[first_]);
        }
    }
    next_ = std::max(next_, first_);
    // The first one always starts, whatever its size: the sync is about to wait for it anyway.
    while (next_ < downloads_.size() && next_ - first_ < most_ahead_ &&
           (next_ == first_ || bytes_ahead_ + declared_size(downloads_[next_]) <= kDeclaredBytesAhead)) {
        const ExpectedDownload& download = downloads_[next_++];
        project::prefetch_kpar(*download.fetcher, download.url, download.expected);
        bytes_ahead_ += declared_size(download);
    }
}

} // namespace bundra::operations
