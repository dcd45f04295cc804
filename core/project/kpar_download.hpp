#pragma once

#include "core/project/kpar_archive.hpp"
#include "core/project/kpar_download_error.hpp"
#include "core/project/remote_fetcher.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace bundra::project {

// What a downloaded archive must be; either part may be unknown.
struct DownloadExpectation {
    std::optional<std::uint64_t> size{};
    std::optional<std::string> digest{}; // compared byte for byte with the lowercase digest
    // The bound on any download (a build setting): a server chooses how much it sends, and an
    // index or lockfile which size it declares.
    std::uint64_t max_bytes = default_download_limit();
};

// A checked download: the archive (a temporary file of its own) with the digest and length of
// what arrived.
struct DownloadedKpar {
    KparArchive archive;
    std::string digest;
    std::uint64_t size = 0;
};

// Downloads `url` into a new temporary file, counting, hashing and writing each chunk as
// it arrives, and checks in order: status, announced length (before any of the body is read;
// the file is made only after it), emptiness, length, digest, then that the archive holds
// a project. A declared size over the bound is refused before anything is requested. A failure
// removes everything the attempt wrote.
std::expected<DownloadedKpar, KparDownloadError> download_kpar(const RemoteFetcher& fetcher, const std::string& url,
                                                               const DownloadExpectation& expected);

// Starts ahead the request that `download_kpar` of the same URL and expectation will make, so that
// several downloads run at once; what arrives waits in a temporary file that only that call takes
// (`fetcher.abandon_prefetch(url)` drops it). A declared size over the bound starts nothing.
void prefetch_kpar(const RemoteFetcher& fetcher, const std::string& url, const DownloadExpectation& expected);

} // namespace bundra::project
