/*
 * Checks how an archive project is downloaded: which checks a response meets, in what order, and
 * which files remain. A download cell gets a URL, a fetcher and an expectation, and fetches when
 * it is first asked for something. Many cases use a scripted fetcher that hands out fixed chunks
 * and counts those taken; the others fetch from a loopback server through a real client. Temporary
 * files are counted along the way, to show that a failed download leaves none and a good one goes
 * away with its cell.
 */
#include "core/project/client_fetcher.hpp"
#include "core/project/index_kpar_project.hpp"
#include "core/project/kpar_download_cell.hpp"

#include "scripted_fetcher.hpp"
#include "served_kpar_fixture.hpp"
#include "tests/support/http_fixture.hpp"

#include "platform/crypto/sha256.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sys/stat.h>

namespace bundra::project {
namespace {

using namespace project_test;
using platform::http::HttpError;

class KparDownloadTest : public ServedKparTest {
protected:
    // The fields of an expectation are size, digest and limit, in that order, and those left out
    // take their defaults. The fetcher is shared with the test, which can then inspect what was
    // asked of it.
    KparDownloadCell remote(std::shared_ptr<const RemoteFetcher> fetcher, DownloadExpectation expected,
                            std::string url = std::string(served_kpar_url)) {
        return KparDownloadCell(std::move(url), std::move(fetcher), std::move(expected));
    }

    // The archive served on loopback, fetched through a real client.
    struct Served {
        // Handed to the caller along with the URL, because the URL only answers while the server
        // is alive.
        std::unique_ptr<test_support::HttpFixture> server;
        std::shared_ptr<ClientFetcher> fetcher;
        std::string url;
    };
    Served served_archive() const {
        const std::string served = platform::fs::join(work.path(), "served");
        write_file(served, "p/project.kpar", kpar_bytes);
        auto server =
            std::make_unique<test_support::HttpFixture>(std::vector{test_support::HttpFixture::files_route(served)});
        // Taken before the return: the braces there are evaluated left to right, so `server` would
        // already be moved from.
        const std::string url = server->url("/p/project.kpar");
        return {std::move(server), std::make_shared<ClientFetcher>(platform::http::build_http_client().value()), url};
    }
};

TEST_F(KparDownloadTest, DownloadChecksComeInTheirOrderAndLeaveNothing) {
    const std::string url(served_kpar_url);
    struct Case {
        const char* what;
        ScriptedResponse response;
        DownloadExpectation expected;
        // Compared as a prefix, because some messages go on with text that varies, such as a path.
        std::string message;
        // Shows how far the body was read: 0 means that the response was refused before its first
        // chunk.
        std::size_t chunks_taken;
    };
    // Several responses break more than one rule, so the message shows which check comes first:
    // the 404 also announces 3 bytes instead of 10, yet the status is reported. Without an
    // announced length the chunks are added up. With 6 bytes expected, 4 is accepted so far and 8
    // is too many, so the third chunk is never taken and the message says 8, not 12. When no size
    // is expected, the limit takes over in the same way.
    const std::vector<Case> cases = {
        {"status first",
         {404, {"nop"}, 3},
         DownloadExpectation{10, "0"},
         fmt::format("HTTP request to `{}` returned status 404 Not Found", url),
         0},
        {"announced length",
         {200, {}, 0},
         DownloadExpectation{10, "0"},
         fmt::format("kpar at `{}` has size 0 bytes but the expected size was 10 bytes", url),
         0},
        {"announced length before the body",
         {200, {"abcd", "efgh"}, 20},
         DownloadExpectation{6, "0"},
         fmt::format("kpar at `{}` has size 20 bytes but the expected size was 6 bytes", url),
         0},
        {"empty before size",
         {200, {}},
         DownloadExpectation{10, "0"},
         fmt::format("kpar at `{}` is an empty file", url),
         0},
        {"expected size 0, one byte",
         {200, {"x"}},
         DownloadExpectation{0, "0"},
         fmt::format("kpar at `{}` has size 1 bytes but the expected size was 0 bytes", url),
         1},
        {"stops at the chunk that passes the size",
         {200, {"abcd", "efgh", "ijkl"}},
         DownloadExpectation{6, "0"},
         fmt::format("kpar at `{}` has size 8 bytes but the expected size was 6 bytes", url),
         2},
        {"shorter than expected",
         {200, {"abcd"}},
         DownloadExpectation{6, "0"},
         fmt::format("kpar at `{}` has size 4 bytes but the expected size was 6 bytes", url),
         1},
        {"unknown size stops at the bound",
         {200, {"abcd", "efgh", "ijkl"}},
         DownloadExpectation{std::nullopt, std::nullopt, 6},
         fmt::format("archive at `{}` is larger than the limit of 6 bytes", url),
         2},
        {"an announced length over the bound, size unknown",
         {200, {"abcd", "efgh"}, 8},
         DownloadExpectation{std::nullopt, std::nullopt, 6},
         fmt::format("archive at `{}` is larger than the limit of 6 bytes", url),
         0},
        {"not an archive", {200, {"<html>"}}, DownloadExpectation{}, "failed to parse zip archive `", 1},
        {"transfer failure",
         {200, {}, std::nullopt, HttpError(HttpError::Kind::Request, url, "refused")},
         DownloadExpectation{},
         "error making an HTTP request:\nHttpError {\n    kind: Request,",
         0},
    };
    for (const auto& c : cases) {
        // A new fetcher for each case, so the count of chunks starts at 0.
        auto fetcher = std::make_shared<ScriptedFetcher>(std::vector<ScriptedResponse>{c.response});
        auto project = remote(fetcher, c.expected);
        auto files = project.read_project();
        ASSERT_FALSE(files.has_value()) << c.what;
        EXPECT_TRUE(files.error().message().starts_with(c.message)) << c.what << ": " << files.error().message();
        EXPECT_EQ(fetcher->chunks_taken, c.chunks_taken) << c.what;
        // Checked while `project` is still alive, so the failure itself has to clean up, not the
        // destructor.
        EXPECT_EQ(tmp.leftovers(), 0u) << c.what;
    }
}

// A size that an index or lockfile declares is bounded like one a server sends: past the bound
// nothing is even requested.
TEST_F(KparDownloadTest, DeclaredSizesOverTheBoundAreRefusedBeforeAnyRequest) {
    const std::string url(served_kpar_url);
    // The body of 4 bytes would fit the limit of 6, so only the declared size of 10 can be what is
    // refused.
    auto fetcher = std::make_shared<ScriptedFetcher>(std::vector<ScriptedResponse>{{200, {"abcd"}}});
    const auto small = remote(fetcher, DownloadExpectation{10, "0", 6}).read_project();
    ASSERT_FALSE(small.has_value());
    EXPECT_EQ(small.error().message(), fmt::format("archive at `{}` is larger than the limit of 6 bytes", url));

    // The default bound, for an index entry declaring a terabyte.
    auto index = index_kpar_project_from_url(url, fetcher, std::uint64_t{1} << 40, std::string(64, '0')).value();
    const auto stored = index.stored_checksum_hex();
    ASSERT_FALSE(stored.has_value());
    EXPECT_EQ(stored.error().message(),
              fmt::format("archive at `{}` is larger than the limit of {} bytes", url, default_download_limit()));
    // The fetcher notes the URLs it is asked for; an empty list shows that both refusals came
    // before a request.
    EXPECT_TRUE(fetcher->urls.empty());
    EXPECT_EQ(tmp.leftovers(), 0u);
}

// The temporary file is made only once the response is accepted: with no place to make it, a
// refused response still reports its own failure.
TEST_F(KparDownloadTest, ARefusedResponseNeedsNoTemporaryFile) {
    const std::string url(served_kpar_url);
    // This directory is never created, so making a temporary file below it fails.
    const std::string missing = platform::fs::join(tmp.path(), "missing");
    ::setenv("TMPDIR", missing.c_str(), 1);
    // The first two are refused by status and by announced length. The third announces no length
    // and has the expected 6 bytes, so it is the one that gets as far as needing the temporary
    // directory.
    const std::pair<ScriptedResponse, std::string> cases[] = {
        {{404, {"nop"}, 3}, fmt::format("HTTP request to `{}` returned status 404 Not Found", url)},
        {{200, {"abcd"}, 4}, fmt::format("kpar at `{}` has size 4 bytes but the expected size was 6 bytes", url)},
        {{200, {"abcdef"}}, "failed to create a temporary directory: "},
    };
    for (const auto& [response, message] : cases) {
        auto fetcher = std::make_shared<ScriptedFetcher>(std::vector<ScriptedResponse>{response});
        auto files = remote(fetcher, DownloadExpectation{6, "0"}).read_project();
        ASSERT_FALSE(files.has_value()) << message;
        EXPECT_TRUE(files.error().message().starts_with(message)) << files.error().message();
    }
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
}

TEST_F(KparDownloadTest, DigestMismatchShowsTheComputedDigestFirst) {
    // The same digest in capitals counts as a mismatch, because the comparison is exact. The size
    // is right, so nothing else can fail first.
    std::string upper = kpar_digest;
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    auto fetcher = std::make_shared<ScriptedFetcher>(std::vector<ScriptedResponse>{{200, kpar_chunks()}});
    auto project = remote(fetcher, DownloadExpectation{kpar_bytes.size(), upper});
    auto stored = project.ensure();
    ASSERT_FALSE(stored.has_value());
    EXPECT_EQ(stored.error().message(), fmt::format("kpar at `{}` has sha256 `{}` but the expected digest was `{}`",
                                                    served_kpar_url, kpar_digest, upper));
    EXPECT_EQ(tmp.leftovers(), 0u);
}

TEST_F(KparDownloadTest, AnArchiveWithoutProjectFileFailsAsKpar) {
    const std::string archive = platform::fs::join(work.path(), "none.kpar");
    write_zip(archive, {{"readme.txt", "hi"}});
    // A valid zip sent as one chunk. The empty expectation checks neither size nor digest, so the
    // failure has to come from the search for the project root.
    auto fetcher = std::make_shared<ScriptedFetcher>(std::vector<ScriptedResponse>{{200, {read_file(archive)}}});
    auto files = remote(fetcher, {}).read_info();
    ASSERT_FALSE(files.has_value());
    EXPECT_EQ(files.error().message(), "path `.project.json` not found");
    EXPECT_EQ(tmp.leftovers(), 0u);
}

TEST_F(KparDownloadTest, LoopbackDownloadsAreCheckedAndStreamedToDisk) {
    const auto [server, fetcher, url] = served_archive();
    // Counted once the server and client exist, so whatever the setup keeps is not held against
    // the downloads.
    const std::size_t baseline = tmp.leftovers();

    // Only the size is wrong here, by 5 bytes; the digest is right. The next cell has it the other
    // way round, so each failure has a single cause.
    auto wrong_size = remote(fetcher, DownloadExpectation{kpar_bytes.size() + 5, kpar_digest}, url);
    auto stored = wrong_size.ensure();
    ASSERT_FALSE(stored.has_value());
    EXPECT_EQ(stored.error().message(), fmt::format("kpar at `{}` has size {} bytes but the expected size was {} bytes",
                                                    url, kpar_bytes.size(), kpar_bytes.size() + 5));
    EXPECT_EQ(tmp.leftovers(), baseline);

    const std::string other(64, 'a');
    auto wrong_digest = remote(fetcher, DownloadExpectation{kpar_bytes.size(), other}, url);
    auto files = wrong_digest.read_project();
    ASSERT_FALSE(files.has_value());
    EXPECT_EQ(files.error().message(),
              fmt::format("kpar at `{}` has sha256 `{}` but the expected digest was `{}`", url, kpar_digest, other));
    EXPECT_EQ(tmp.leftovers(), baseline);

    {
        auto right = remote(fetcher, DownloadExpectation{kpar_bytes.size(), kpar_digest}, url);
        EXPECT_EQ(right.ensure().value()->digest, kpar_digest);
        EXPECT_EQ(*right.read_meta().value()->index.find("A"), "src/a.sysml");
        // A download that holds keeps one entry for as long as its cell lives; the count after the
        // scope shows it gone.
        EXPECT_EQ(tmp.leftovers(), baseline + 1);
    }
    EXPECT_EQ(tmp.leftovers(), baseline);
    // Three cells, three requests: the last cell was asked twice, by `ensure` and `read_meta`, but
    // downloaded once.
    EXPECT_EQ(server->requests().size(), 3u);
}

// Whether any of this process's descriptors leads to the file `path` names now.
struct FileIdentity {
    // Device and inode together identify a file even when it has no name.
    dev_t dev = 0;
    ino_t ino = 0;
};
// `stat` follows a `/proc/self/fd/N` path to the open file behind it, so this works for an unnamed
// file too.
FileIdentity identity_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return {st.st_dev, st.st_ino};
}
bool descriptor_open_to(FileIdentity file) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        struct stat st {};
        // An entry that cannot be examined is skipped, as a descriptor may be closed between
        // listing and `stat`.
        if (::stat(entry.path().c_str(), &st) == 0 && st.st_dev == file.dev && st.st_ino == file.ino) return true;
    }
    return false;
}

// A download made ahead arrives whole in an unnamed file of the thread's temporary area, which
// becomes the archive's file as it is: no named copy, the same checks and failures, and the file
// gone with the archive.
TEST_F(KparDownloadTest, ADownloadMadeAheadIsTakenOverWhole) {
    const auto [server, fetcher, url] = served_archive();
    const std::size_t baseline = tmp.leftovers();
    const std::string other(64, 'a');
    // Apart from the directory that `tmp` counts, so the test can tell files in the thread's area
    // from files elsewhere.
    const std::string area_dir = platform::fs::join(work.path(), "area");
    std::filesystem::create_directory(area_dir);
    const platform::fs::TempDirArea area(area_dir);
    struct Case {
        const char* what;
        DownloadExpectation expected;
        std::string message; // empty: the download holds
    };
    // The two wrong sizes are 5 bytes off in either direction with the right digest, and the wrong
    // digest comes with the right size, so each failing case has one cause.
    const std::vector<Case> cases = {
        {"right", {kpar_bytes.size(), kpar_digest}, ""},
        {"shorter than declared",
         {kpar_bytes.size() + 5, kpar_digest},
         fmt::format("kpar at `{}` has size {} bytes but the expected size was {} bytes", url, kpar_bytes.size(),
                     kpar_bytes.size() + 5)},
        {"longer than declared",
         {kpar_bytes.size() - 5, kpar_digest},
         fmt::format("kpar at `{}` has size {} bytes but the expected size was {} bytes", url, kpar_bytes.size(),
                     kpar_bytes.size() - 5)},
        {"digest",
         {kpar_bytes.size(), other},
         fmt::format("kpar at `{}` has sha256 `{}` but the expected digest was `{}`", url, kpar_digest, other)},
    };
    for (const Case& c : cases) {
        std::optional<FileIdentity> archive_file;
        {
            // Nothing is passed from this call to the cell, which finds the file by itself. A
            // wrong size or digest is not reported here but by `ensure`, in the same words as for
            // an ordinary download.
            prefetch_kpar(*fetcher, url, c.expected);
            auto cell = remote(fetcher, c.expected, url);
            const auto stored = cell.ensure();
            if (!c.message.empty()) {
                ASSERT_FALSE(stored.has_value()) << c.what;
                EXPECT_EQ(stored.error().message(), c.message) << c.what;
            } else {
                ASSERT_TRUE(stored.has_value()) << stored.error().message();
                EXPECT_EQ((*stored)->digest, kpar_digest);
                // Having no name, the file is reached through its open descriptor.
                EXPECT_TRUE((*stored)->archive.archive_path().starts_with("/proc/self/fd/"));
                // Noted while the archive is open. Afterwards the descriptor number may belong to
                // another file, so the later check compares identities, not numbers.
                archive_file = identity_of((*stored)->archive.archive_path());
                // Unnamed, in this thread's temporary area (the kernel names it after its inode).
                std::error_code unreadable;
                // With an error code an unreadable link gives an empty target, which fails the
                // next check instead of throwing.
                const auto target = std::filesystem::read_symlink((*stored)->archive.archive_path(), unreadable);
                EXPECT_TRUE(target.string().starts_with(area_dir + "/#")) << target;
                EXPECT_EQ(*cell.read_meta().value()->index.find("A"), "src/a.sysml");
                // The archive is open but has no directory entry, so the area still looks empty.
                EXPECT_EQ(entry_count(area_dir), 0u);
                // A member extracted from it goes to the temporary area.
                EXPECT_EQ(read_all(cell.read_source("src/a.sysml").value()), source_text);
                EXPECT_EQ(entry_count(area_dir), 1u);
            }
        }
        // The cell is gone by now, and the extracted member with it.
        EXPECT_EQ(entry_count(area_dir), 0u) << c.what;
        EXPECT_EQ(tmp.leftovers(), baseline) << c.what;
        // In the failing cases no identity was noted, so this looks for an open descriptor only
        // after the download that held.
        EXPECT_FALSE(archive_file && descriptor_open_to(*archive_file)) << c.what;
    }
}

} // namespace
} // namespace bundra::project
