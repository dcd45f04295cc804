#include "core/project/kpar_download.hpp"

#include "platform/crypto/hex.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"

namespace bundra::project {

using platform::fs::FsIoError;

namespace {

using DownloadResult = std::expected<DownloadedKpar, KparDownloadError>;

// Counts, hashes and writes the body; stops at the first chunk that passes the expected size,
// or the bound for archives of unknown size.
struct BodyWriter {
    platform::fs::File& file;
    std::uint64_t limit;
    platform::crypto::Sha256 sha{};
    std::uint64_t count = 0;
    bool oversize = false;
    std::optional<platform::IoError> write_error{};

    bool take(std::string_view chunk) {
        count += chunk.size();
        if (count > limit) {
            oversize = true;
            return false;
        }
        sha.update(chunk);
        if (auto written = file.write_all(chunk); !written) write_error = written.error();
        return !write_error;
    }
};

KparDownloadError transfer_failure(const BodyWriter& body, const platform::http::HttpError& error,
                                   const std::string& url, const std::string& path,
                                   const DownloadExpectation& expected) {
    if (body.oversize && !expected.size) return KparDownloadError::TooLarge{url, expected.max_unsized_bytes};
    if (body.oversize) return KparDownloadError::SizeMismatch{url, *expected.size, body.count};
    if (body.write_error) return KparDownloadError::Io{FsIoError(FsIoError::Kind::WriteFile, path, *body.write_error)};
    if (error.kind() == platform::http::HttpError::Kind::Body) return KparDownloadError::HttpBody{error};
    return KparDownloadError::HttpRequest{error};
}

// The checks that need the whole response, in their order.
std::optional<KparDownloadError> check_response(const ResponseHead& head, std::uint64_t count, const std::string& url,
                                                const DownloadExpectation& expected) {
    if (head.status < 200 || head.status > 299) return KparDownloadError::BadHttpStatus{url, head.status};
    if (head.content_length && expected.size && *head.content_length != *expected.size)
        return KparDownloadError::SizeMismatch{url, *expected.size, *head.content_length};
    if (count == 0) return KparDownloadError::EmptyKpar{url};
    if (expected.size && count != *expected.size) return KparDownloadError::SizeMismatch{url, *expected.size, count};
    return std::nullopt;
}

} // namespace

DownloadResult download_kpar(const RemoteFetcher& fetcher, const std::string& url,
                             const DownloadExpectation& expected) {
    auto temp_dir = platform::fs::TempDir::create();
    if (!temp_dir) return std::unexpected(KparDownloadError::Io{temp_dir.error()});
    const std::string path = platform::fs::join(temp_dir->path(), "project.kpar");
    auto file = platform::fs::fs_create_file(path);
    if (!file) return std::unexpected(KparDownloadError::Io{file.error()});

    BodyWriter body{*file, expected.size.value_or(expected.max_unsized_bytes)};
    auto head = fetcher.get_streaming(url, kpar_accept, [&](std::string_view chunk) { return body.take(chunk); });
    if (!head) return std::unexpected(transfer_failure(body, head.error(), url, path, expected));
    if (auto failure = check_response(*head, body.count, url, expected)) return std::unexpected(std::move(*failure));
    if (auto synced = file->sync(); !synced)
        return std::unexpected(KparDownloadError::Io{FsIoError(FsIoError::Kind::WriteFile, path, synced.error())});
    *file = platform::fs::File();

    std::string digest = platform::crypto::hex_encode(body.sha.finish());
    if (expected.digest && *expected.digest != digest)
        return std::unexpected(KparDownloadError::DigestMismatch{url, *expected.digest, std::move(digest)});
    auto archive = open_kpar_archive(std::move(*temp_dir), path, KparRoot::find());
    if (!archive) return std::unexpected(KparDownloadError::KPar{archive.error()});
    return DownloadedKpar{std::move(*archive), std::move(digest), body.count};
}

} // namespace bundra::project
