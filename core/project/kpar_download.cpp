#include "core/project/kpar_download.hpp"

#include "platform/crypto/hex.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"

namespace bundra::project {

using platform::fs::FsIoError;

namespace {

using DownloadResult = std::expected<DownloadedKpar, KparDownloadError>;

// Where the body goes, made only once the response is accepted: a refused or failed response
// never needs (nor leaves) a temporary file.
struct ArchiveFile {
    std::optional<KparDownloadFile> made{};

    std::optional<FsIoError> create() {
        auto created = KparDownloadFile::create();
        if (!created) return created.error();
        made.emplace(std::move(*created));
        return std::nullopt;
    }
};

// Checks the announced length, then counts, hashes and writes the body; stops at the first chunk
// that passes the expected size, or the bound for archives of unknown size.
struct BodyWriter {
    ArchiveFile& archive;
    std::optional<std::uint64_t> expected_size;
    std::uint64_t limit;
    platform::crypto::Sha256 sha{};
    std::uint64_t count = 0;
    std::optional<std::uint64_t> announced_mismatch{};
    bool oversize = false;
    std::optional<FsIoError> io_error{};

    bool start(const platform::http::ResponseStart& response) {
        if (expected_size && response.content_length && *response.content_length != *expected_size) {
            announced_mismatch = *response.content_length;
            return false;
        }
        if (response.content_length && *response.content_length > limit) {
            oversize = true;
            return false;
        }
        if (response.received && *response.received) return adopt(*response.received);
        io_error = archive.create();
        return !io_error;
    }

    // A body already received whole into an unnamed file becomes the archive's file as it is,
    // counted and hashed as its chunks would have been; where it cannot, its chunks follow (the
    // file for them is made at the first).
    bool adopt(std::optional<platform::http::BodySpool>& received) {
        if (received->size() > limit) {
            count = received->size();
            oversize = true;
            return false;
        }
        platform::crypto::Sha256 whole;
        const auto hash = [&whole](std::string_view chunk) {
            whole.update(chunk);
            return true;
        };
        if (!received->replay(hash)) return true;
        auto file = KparDownloadFile::adopt(*received);
        if (!file) return true;
        count = received->size();
        sha = std::move(whole);
        archive.made.emplace(std::move(*file));
        received.reset();
        return true;
    }

    bool take(std::string_view chunk) {
        if (!archive.made && (io_error = archive.create())) return false;
        count += chunk.size();
        if (count > limit) {
            oversize = true;
            return false;
        }
        sha.update(chunk);
        if (auto written = archive.made->file().write_all(chunk); !written)
            io_error = FsIoError(FsIoError::Kind::WriteFile, archive.made->path(), written.error());
        return !io_error;
    }
};

KparDownloadError transfer_failure(const BodyWriter& body, const platform::http::HttpError& error,
                                   const std::string& url, const DownloadExpectation& expected) {
    if (body.announced_mismatch) return KparDownloadError::SizeMismatch{url, *expected.size, *body.announced_mismatch};
    if (body.oversize && !expected.size) return KparDownloadError::TooLarge{url, expected.max_bytes};
    if (body.oversize) return KparDownloadError::SizeMismatch{url, *expected.size, body.count};
    if (body.io_error) return KparDownloadError::Io{*body.io_error};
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
    // A declared size is bounded like a sent one, before a byte is asked for.
    if (expected.size && *expected.size > expected.max_bytes)
        return std::unexpected(KparDownloadError::TooLarge{url, expected.max_bytes});
    ArchiveFile archive;
    BodyWriter body{archive, expected.size, expected.size.value_or(expected.max_bytes)};
    auto head = fetcher.get_streaming(
        url, kpar_accept, [&](std::string_view chunk) { return body.take(chunk); },
        [&](const platform::http::ResponseStart& start) { return body.start(start); });
    if (!head) return std::unexpected(transfer_failure(body, head.error(), url, expected));
    if (auto failure = check_response(*head, body.count, url, expected)) return std::unexpected(std::move(*failure));
    // A private copy for this run, removed with it: nothing needs it to survive a crash, so it
    // is not flushed to the disk.
    archive.made->close();

    std::string digest = platform::crypto::hex_encode(body.sha.finish());
    if (expected.digest && *expected.digest != digest)
        return std::unexpected(KparDownloadError::DigestMismatch{url, *expected.digest, std::move(digest)});
    auto opened = open_downloaded_kpar_archive(std::move(*archive.made), KparRoot::find());
    if (!opened) return std::unexpected(KparDownloadError::KPar{opened.error()});
    return DownloadedKpar{std::move(*opened), std::move(digest), body.count};
}

void prefetch_kpar(const RemoteFetcher& fetcher, const std::string& url, const DownloadExpectation& expected) {
    if (expected.size && *expected.size > expected.max_bytes) return;
    fetcher.prefetch_download(url, kpar_accept, expected.size.value_or(expected.max_bytes));
}

} // namespace bundra::project
