#pragma once

#include "core/project/kpar_download.hpp"
#include "core/project/remote_fetcher.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bundra::operations {

// One archive download a sync expects to make: the position of its project in the lock, and
// what `download_kpar` will be asked for.
struct ExpectedDownload {
    std::size_t position = 0;
    std::shared_ptr<const project::RemoteFetcher> fetcher;
    std::string url;
    project::DownloadExpectation expected;
};

// Starts a sync's archive downloads a few at a time ahead of the installs that take them, in lock
// order, so that they travel together while each install still takes its own archive where it
// would have downloaded it. The window is bounded: a few downloads, and a bound on the sizes they
// declare together (memory and disk), besides the one the sync waits for. What was started and
// not taken is dropped when the sync moves past its project or ends (a failure included), its
// temporary file with it.
class DownloadWindow {
public:
    explicit DownloadWindow(std::vector<ExpectedDownload> downloads);
    ~DownloadWindow();
    DownloadWindow(const DownloadWindow&) = delete;
    DownloadWindow& operator=(const DownloadWindow&) = delete;

    // The sync is about to take on the project at `position`.
    void reach(std::size_t position);

private:
    void drop(std::size_t index) const;

    std::vector<ExpectedDownload> downloads_;
    std::size_t first_ = 0; // the first download of a project not yet passed
    std::size_t next_ = 0;  // the first download not yet started
    std::uint64_t bytes_ahead_ = 0;
    std::size_t most_ahead_; // downloads ahead at once, fewer under a low limit of open files
};

} // namespace bundra::operations
