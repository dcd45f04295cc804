/*
 * Checks that the different kinds of project behave alike when read through `SourcedProject`, and
 * that they differ in what they record for a lock. The fixture writes one project to disk and zips
 * it, so the directory and the archive hold the same content. Local kinds read those paths
 * directly, while the remote kinds get the archive's bytes from a `ScriptedFetcher`. Errors are
 * checked for both their text and the variant that tells which kind of project failed.
 */
#include "core/project/sourced_project.hpp"

#include "project_test_support.hpp"
#include "scripted_fetcher.hpp"

#include "platform/crypto/sha256.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace bundra::project {
namespace {

using namespace project_test;

// Drains the reader until it reports a count of zero. The buffer of 8 bytes makes a longer source
// take several reads, so a reader that loses its position between calls would be noticed. A failed
// read is recorded as a test failure and ends the loop with the bytes so far.
std::string read_all(SourcedSourceReader reader) {
    std::string bytes;
    std::array<char, 8> buffer;
    for (;;) {
        auto count = reader.read(buffer);
        EXPECT_TRUE(count.has_value());
        if (!count || *count == 0) return bytes;
        bytes.append(buffer.data(), *count);
    }
}

class SourcedProjectTest : public ::testing::Test {
protected:
    platform::fs::TempDir work = platform::fs::TempDir::create().value();
    std::string dir = platform::fs::join(work.path(), "demo");
    std::string archive = platform::fs::join(work.path(), "demo.kpar");

    void SetUp() override {
        write_project(dir);
        // Zipping `.` from inside the project puts its files at the top of the archive, without a
        // `demo/` folder. The archive lies beside `dir`, so it cannot include itself.
        run({"zip", "-q", "-r", archive, "."}, dir);
    }
};

// The third argument of `EditableProject` decides whether the project's own directory is recorded
// too. When it is false, an empty context is enough, because `../demo` is recorded as given.
TEST_F(SourcedProjectTest, EditableAndLocalSourceReadAlikeButRecordDifferently) {
    const SourcedProject local(SourcedProject::LocalSrc{LocalSrcProject::at(dir)});
    const SourcedProject editable(
        SourcedProject::Editable{EditableProject{LocalSrcProject::at(dir), "../demo", false}});
    EXPECT_EQ(local.read_project().value(), editable.read_project().value());
    EXPECT_EQ(editable.lock_sources({}).value(), (std::vector<Source>{Source{Source::Editable{"../demo"}}}));

    const SourcedProject with_own(SourcedProject::Editable{EditableProject{LocalSrcProject::at(dir), "../demo", true}});
    // No first root is given, so the source path is taken relative to the second one: `demo` below
    // `work`.
    auto sources = with_own.lock_sources(LockContext{std::nullopt, work.path()});
    ASSERT_TRUE(sources.has_value()) << sources.error().message();
    ASSERT_EQ(sources->size(), 2u);
    EXPECT_EQ(std::get<Source::LocalSrc>(sources->back().variant).src_path, "demo");
}

TEST_F(SourcedProjectTest, LocalArchiveRecordsItsPathRelativeToTheWorkspace) {
    const SourcedProject kpar(SourcedProject::LocalKpar{LocalKparProject(archive)});
    // Both roots are given and the first one wins: relative to `app` the path would have been
    // `../demo.kpar`.
    auto sources = kpar.lock_sources(LockContext{work.path(), platform::fs::join(work.path(), "app")});
    ASSERT_TRUE(sources.has_value()) << sources.error().message();
    const auto& recorded = std::get<Source::LocalKpar>(sources->front().variant);
    EXPECT_EQ(recorded.kpar_path, "demo.kpar");
    EXPECT_EQ(recorded.kpar_digest, platform::crypto::sha256_hex(read_file(archive)));
    EXPECT_EQ(read_all(kpar.read_source("src/a.sysml").value()), source_text);

    auto missing = kpar.read_source("none.sysml");
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(std::holds_alternative<SourcedProjectError::LocalKpar>(missing.error().variant()));
    EXPECT_EQ(missing.error().message(), "failed to retrieve file from zip archive: none.sysml");
}

TEST_F(SourcedProjectTest, RemoteArchivesKeepTheDownloadErrorUnderTheirKind) {
    const std::string bytes = read_file(archive);
    const std::string digest = platform::crypto::sha256_hex(bytes);
    // The script holds two responses, used up in order: the first by the index project and the
    // second by the remote one. A third request would get the `no script` error.
    auto fetcher = std::make_shared<ScriptedFetcher>(std::vector<ScriptedResponse>{{200, {bytes}}, {200, {bytes}}});

    // The size passed in is correct, so it is the digest comparison that fails once the body has
    // been downloaded.
    auto wrong = index_kpar_project_from_url("http://h/i.kpar", fetcher, bytes.size(), std::string(64, '0')).value();
    const SourcedProject index(SourcedProject::IndexKpar{BlockingProjectReader(std::move(wrong), make_runtime())});
    auto stored = index.stored_checksum_hex();
    ASSERT_FALSE(stored.has_value());
    EXPECT_TRUE(std::holds_alternative<SourcedProjectError::IndexKpar>(stored.error().variant()));
    EXPECT_EQ(stored.error().message(), fmt::format("kpar at `http://h/i.kpar` has sha256 `{}` but the expected digest "
                                                    "was `{}`",
                                                    digest, std::string(64, '0')));

    auto right =
        remote_kpar_project_from_url("http://h/r.kpar", fetcher, ExpectedArchive{bytes.size(), digest}).value();
    const SourcedProject remote(SourcedProject::RemoteKpar{BlockingProjectReader(std::move(right), make_runtime())});
    EXPECT_EQ(read_all(remote.read_source("src/a.sysml").value()), source_text);
    EXPECT_EQ(remote.stored_checksum_hex().value(), StoredChecksum::kpar(digest));
    // One request was for the index project, so the remote project's read and checksum together
    // took just one download.
    EXPECT_EQ(fetcher->urls.size(), 2u);
}

} // namespace
} // namespace bundra::project
