/*
 * Checks that LocalProject, which wraps either a directory or an archive project, gives the
 * answers of the kind it holds and reports failures as one error type, LocalProjectError. The
 * first tests build a project on disk, wrap it and compare its reads and checksums with those of
 * the unwrapped kind or with known values. The last two skip the disk: they pass hand-made errors
 * through the conversion functions and compare the variant index, message and cause. The indices
 * are positions in the error variant, so reordering its alternatives breaks these tests.
 */
#include "core/project/local_project.hpp"

#include "project_test_support.hpp"

#include "platform/crypto/sha256.hpp"
#include "platform/fs/fs_ops.hpp"

#include <gtest/gtest.h>

namespace bundra::project {
namespace {

using namespace project_test;
// Declared here so that a reader helper of another file in the same batch does not hide it.
using project_test::read_all;
using E = LocalProjectError;

class LocalProjectTest : public ::testing::Test {
protected:
    platform::fs::TempDir work = platform::fs::TempDir::create().value();
    ScopedTmpdir tmp;

    // Hands back a fresh directory that tests may change, for instance by removing a record before
    // it is zipped.
    std::string project_dir() {
        const std::string dir = platform::fs::join(work.path(), "proj");
        write_project(dir);
        return dir;
    }

    // A real archive made by `zip` from the files of a project directory.
    std::string zipped(const std::string& dir) {
        const std::string archive = platform::fs::join(work.path(), "demo.kpar");
        // Zipping "." from inside the directory puts the records at the top of the archive, with
        // no folder around them.
        run({"zip", "-q", "-r", archive, "."}, dir);
        return archive;
    }
};

TEST_F(LocalProjectTest, ReadsADirectoryProject) {
    const std::string dir = project_dir();
    const LocalProject project(LocalProject::LocalSrc{LocalSrcProject::at(dir)});

    auto files = project.read_project();
    ASSERT_TRUE(files.has_value()) << files.error().message();
    ASSERT_TRUE(files->first && files->second);
    EXPECT_EQ(files->first->name, "demo");
    EXPECT_EQ(project.read_version().value(), "1.0.0");
    EXPECT_EQ(read_all(project.read_source("src/a.sysml").value()), source_text);

    const auto canonical = LocalSrcProject::at(dir).checksum_canonical_hex().value();
    // The value is dereferenced two lines below, so its presence has to be asserted first.
    ASSERT_TRUE(canonical.has_value());
    EXPECT_EQ(project.checksum_canonical_hex().value(), canonical);
    // For a directory the stored checksum is the canonical one, marked as being of the project
    // kind. An archive gives the digest of its file instead.
    EXPECT_EQ(project.stored_checksum_hex().value(), StoredChecksum::project(*canonical));

    // A directory failure on a read keeps the path variant and its message.
    auto escaping = project.read_source("../outside");
    ASSERT_FALSE(escaping.has_value());
    EXPECT_TRUE(std::holds_alternative<E::Path>(escaping.error().variant()));
    EXPECT_EQ(escaping.error().message(), LocalSrcProject::at(dir).read_source("../outside").error().message());

    // Without `.project.json` the version is absent, not a failure.
    ASSERT_TRUE(platform::fs::fs_remove_file(platform::fs::join(dir, ".project.json")).has_value());
    // The same object returned "1.0.0" earlier, so this also shows that the version is read anew
    // from the directory and not remembered.
    EXPECT_EQ(project.read_version().value(), std::nullopt);
}

TEST_F(LocalProjectTest, ReadsAnArchiveProject) {
    const std::string dir = project_dir();
    // Removed before zipping, so the archive holds `.project.json` and the sources but no
    // metadata. Reading the version and a source must work without it.
    ASSERT_TRUE(platform::fs::fs_remove_file(platform::fs::join(dir, ".meta.json")).has_value());
    const std::string archive = zipped(dir);
    const LocalProject project(LocalProject::LocalKpar{LocalKparProject(archive)});

    auto files = project.read_project();
    ASSERT_TRUE(files.has_value()) << files.error().message();
    ASSERT_TRUE(files->first);
    EXPECT_FALSE(files->second);
    EXPECT_EQ(project.read_version().value(), "1.0.0");
    EXPECT_EQ(read_all(project.read_source("src/a.sysml").value()), source_text);

    // Present even without `.meta.json`: the digest of the whole file.
    EXPECT_EQ(project.stored_checksum_hex().value(),
              StoredChecksum::kpar(platform::crypto::sha256_hex(read_file(archive))));
    // The outer result succeeds and the inner optional is empty: without metadata there is no
    // canonical checksum, but that is not an error.
    EXPECT_EQ(project.checksum_canonical_hex().value(), std::nullopt);
}

TEST_F(LocalProjectTest, ArchiveWithAnotherDigestFailsAsTheArchiveKindDoes) {
    const std::string archive = zipped(project_dir());
    // The size is the true one, so the size check passes and the failure can only come from the
    // digest of 64 zeros.
    const auto expected = ExpectedArchive{read_file(archive).size(), std::string(64, '0')};
    LocalKparProject direct(archive);
    direct.expected_archive = expected;
    // A second project with the same expectation, because the first must stay outside the wrapper
    // to supply the message to compare with.
    LocalKparProject held(archive);
    held.expected_archive = expected;
    const LocalProject project(LocalProject::LocalKpar{std::move(held)});

    auto failed = project.read_project();
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(std::holds_alternative<E::DigestMismatch>(failed.error().variant()));
    EXPECT_EQ(failed.error().message(), direct.read_project().error().message());
}

TEST(LocalProjectError, ArchiveFailuresKeepVariantMessageAndCause) {
    using K = LocalKparError;
    const platform::ErrorPtr reason = std::make_shared<RelativizeFailure>();
    // Each archive error is paired with the index of the alternative it must become. Positions 3
    // and 5 do not occur here; the directory errors of the next test reach them.
    const std::vector<std::pair<K, std::size_t>> cases = {
        {K::Zip{ZipArchiveError::InvalidPath{"x"}}, 0},
        {K::NotFound{".project.json"}, 1},
        {K::Deserialize{".meta.json", platform::json::Error::syntax("expected value", {1, 1})}, 2},
        {K::Io{platform::fs::FsIoError(platform::fs::FsIoError::Kind::OpenFile, "a.kpar",
                                       platform::IoError::from_errno(ENOENT))},
         4},
        {K::ImpossibleRelativePath{reason}, 6},
        {K::DigestMismatch{"a.kpar", "ee", "aa"}, 7},
        {K::SizeMismatch{"a.kpar", 10, 7}, 8},
        {K::EmptyKpar{"a.kpar"}, 9},
        {K::PublisherMismatch{std::nullopt, "acme"}, 10},
        {K::NameMismatch{"want", "have"}, 11},
        {K::MissingInfo{}, 12},
    };
    for (const auto& [kpar, index] : cases) {
        const E converted = local_project_error_from_kpar_error(kpar);
        EXPECT_EQ(converted.variant().index(), index) << kpar.message();
        EXPECT_EQ(converted.message(), kpar.message());
        // Compares the pointers, so the converted error has to hand out the very same cause, not
        // an equal copy of it.
        EXPECT_EQ(converted.source(), kpar.source()) << kpar.message();
    }
}

TEST(LocalProjectError, DirectoryFailuresUnderReadAndWholeConversion) {
    using P = ProjectError;
    const model::NoCommonPrefix no_prefix("/a/p", "/b");
    struct Case {
        P error;
        std::size_t read_index;
        std::string read_message;
    };
    // Three kinds of result: deserialization and path errors get their own alternatives, 2 and 5;
    // AlreadyExists becomes the internal error at 13 and gains a prefix to its message; the others
    // are carried whole at 3 with their message unchanged.
    const std::vector<Case> cases = {
        {P::AlreadyExists{"project already exists"}, 13, "unexpected internal error: project already exists"},
        {P::Deserialize{".project.json", platform::json::Error::syntax("expected value", {1, 1})}, 2,
         "project deserialization error: failed to deserialize `.project.json`: expected value at line 1 column 1"},
        {P::Path{model::ProjectPathError::AbsolutePath{"/etc/passwd"}}, 5, "path `/etc/passwd` is absolute"},
        {P::MissingMeta{}, 3, "project is missing metadata file `.meta.json`"},
        {P::NameMismatch{"want", "have"}, 3, "project name `have` does not match expected `want`"},
        {P::ImpossibleRelativePath{no_prefix}, 3, P(P::ImpossibleRelativePath{no_prefix}).message()},
    };
    for (const auto& [error, read_index, read_message] : cases) {
        const E read = local_project_error_from_project_error(error);
        EXPECT_EQ(read.variant().index(), read_index) << read_message;
        EXPECT_EQ(read.message(), read_message);

        // Stored checksums and lock sources carry the failure whole, message unchanged.
        const E whole(E::LocalSrc{error});
        EXPECT_EQ(whole.message(), error.message());
        EXPECT_EQ(whole.source(), std::get<E::LocalSrc>(whole.variant()).error.source());
    }
    // The loop only shows that both causes are equal, which would also hold if both were null.
    // This case makes sure that a cause is really there and is the prefix failure.
    const E carried(E::LocalSrc{P::ImpossibleRelativePath{no_prefix}});
    ASSERT_NE(carried.source(), nullptr);
    EXPECT_EQ(carried.source()->message(), no_prefix.message());
}

} // namespace
} // namespace bundra::project
