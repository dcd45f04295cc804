/*
 * Computes digests of projects in a temporary directory and compares them with known values or
 * with each other. The path goes from files on disk, through parsing and the conversion of
 * checksum entries to SHA-256, to a hash over the parsed records. Source paths are resolved inside
 * the project before a file is opened. The last test repeats the file digests on real library data
 * and is skipped when that data is absent.
 */
#include "core/model/project_checksum.hpp"
#include "core/model/project_file_path.hpp"
#include "core/model/project_metadata_conversion.hpp"
#include "core/model/source_file_digest.hpp"
#include "tests/support/release_files.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/fs/temp_dir.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sstream>

namespace bundra::model {
namespace {

using namespace platform::fs;

// The well-known SHA-256 test vector for the three bytes `abc`, which the tests write as the
// content of a.sysml.
constexpr std::string_view kAbcSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// GoogleTest builds a new fixture for each test, so each starts with an empty directory of its
// own.
class ProjectChecksum : public ::testing::Test {
protected:
    TempDir tmp = TempDir::create().value();
    // A failed ASSERT leaves only this helper, not the calling test, which then runs on without
    // the file.
    void put(std::string_view name, std::string_view text) const {
        ASSERT_TRUE(fs_write(project_file_path(tmp.path(), name), text).has_value());
    }
    ProjectResult<std::optional<std::string>> checksum() const {
        return local_src_checksum_hex({.project_path = tmp.path()});
    }
    // Doubled braces come out as single ones in fmt, and the index is left empty. The arguments
    // are pasted in without JSON escaping, so they must not need any.
    std::string meta_with_checksum(std::string_view path, std::string_view value, std::string_view algorithm) const {
        return fmt::format(R"({{"index":{{}},"created":"2025-03-13T00:00:00Z","checksum":{{"{}":{{"value":"{}",)"
                           R"("algorithm":"{}"}}}}}})",
                           path, value, algorithm);
    }
};

// The second write changes key order and whitespace only, and the digest must stay the same.
TEST_F(ProjectChecksum, KnownDigestOfAMinimalProject) {
    put(".project.json", R"({ "version":"1.0.0", "name":"a" })");
    put(".meta.json", R"({"created":"2025-03-13T00:00:00Z","index":{}})");
    EXPECT_EQ(checksum().value(), "0e00577d5e337a7b21eba960db9108cce9ec825b8aee7f0c4bc5813417627724");
    // Only the parsed content counts.
    put(".project.json", "{\n  \"name\": \"a\",\n  \"version\": \"1.0.0\"\n}\n");
    EXPECT_EQ(checksum().value(), "0e00577d5e337a7b21eba960db9108cce9ec825b8aee7f0c4bc5813417627724");
}

// An entry already marked `SHA256` is trusted as to its value, apart from letter case; with
// another algorithm the value is ignored and the source file is hashed instead. Hence a.sysml must
// exist on disk here.
TEST_F(ProjectChecksum, EntriesAreMadeSha256) {
    put(".project.json", R"({"name":"a","version":"1.0.0"})");
    put("a.sysml", "abc");
    put(".meta.json", meta_with_checksum("a.sysml", kAbcSha256, "SHA256"));
    const auto reference = checksum().value();
    std::string upper(kAbcSha256);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Each second string closes the value early and adds the algorithm member. `0", "algorithm":
    // "MD5` thus completes to an object with value `0` and algorithm `MD5`.
    const std::pair<std::string, std::string> equivalent[] = {
        {"a.sysml", upper + "\", \"algorithm\": \"SHA256"},
        {"a.sysml", "ignored\", \"algorithm\": \"sha256"},
        {"a.sysml", "0\", \"algorithm\": \"MD5"},
    };
    for (const auto& [path, value_and_algorithm] : equivalent) {
        put(".meta.json", R"({"index":{},"created":"2025-03-13T00:00:00Z","checksum":{")" + path + R"(":{"value": ")" +
                              value_and_algorithm + R"("}}})");
        EXPECT_EQ(checksum().value(), reference) << value_and_algorithm;
    }
    // Marked `SHA256`, the wrong value `0` is used as it stands, so the digest changes. Were the
    // file hashed again, it would equal the reference.
    put(".meta.json", meta_with_checksum("a.sysml", "0", "SHA256"));
    EXPECT_NE(checksum().value(), reference);
}

TEST_F(ProjectChecksum, SourcePathsAreConfinedToTheProject) {
    ASSERT_TRUE(fs_create_dir(tmp.path() + "/src").has_value());
    put("a.sysml", "abc");
    // What counts is whether the path climbs above its start. `src/../a.sysml` goes down one and
    // up one, which is allowed; `src/../../a.sysml` goes up once more and is refused.
    const std::pair<std::string_view, std::string> cases[] = {
        {"src/../a.sysml", std::string(kAbcSha256)},
        {"./a.sysml", std::string(kAbcSha256)},
        {"src//..//a.sysml", std::string(kAbcSha256)},
        {"../a.sysml", "path `../a.sysml` is unsafe: path attempts to escape original path"},
        {"src/../../a.sysml", "path `src/../../a.sysml` is unsafe: path attempts to escape original path"},
        {"/etc/passwd", "path `/etc/passwd` is absolute"},
    };
    for (const auto& [key, expected] : cases) {
        auto digest = source_file_sha256_hex(tmp.path(), key);
        EXPECT_EQ(digest ? *digest : digest.error().message(), expected) << key;
    }
    auto missing = source_file_sha256_hex(tmp.path(), "src/none.sysml");
    ASSERT_FALSE(missing.has_value());
    // std::get throws if the error holds another alternative, so this line also checks the kind of
    // failure.
    const auto& io = std::get<ProjectError::Io>(missing.error().variant());
    EXPECT_EQ(io.source.kind(), FsIoError::Kind::OpenFile);
    EXPECT_EQ(io.source.path(), tmp.path() + "/src/none.sysml");
}

TEST_F(ProjectChecksum, MissingFilesGiveNoChecksumUnlessAnEntryFailsFirst) {
    EXPECT_EQ(checksum().value(), std::nullopt);
    // An `MD5` entry forces a read of a.sysml, and that failure is reported even though
    // `.project.json` is missing too. Once the source exists, the missing project file leads to an
    // empty result instead.
    put(".meta.json", meta_with_checksum("a.sysml", "0", "MD5"));
    // The first 21 characters end just before the path, which differs from run to run.
    EXPECT_EQ(checksum().error().message().substr(0, 21), "failed to open file\n ");
    put("a.sysml", "abc");
    EXPECT_EQ(checksum().value(), std::nullopt);
}

TEST(ProjectDigest, TextForms) {
    // Only the prefix is added; `abc` is no real digest, and its length is not checked.
    EXPECT_EQ(sha256_digest_text("abc"), "sha256:abc");
    const InterchangeProjectInfoRaw info{.name = "a", .version = "1.0.0"};
    const InterchangeProjectMetadataRaw metadata{.created = "2025-03-13T00:00:00Z"};
    // The same digest as for the minimal project on disk, so hashing records in memory and hashing
    // parsed files must agree.
    EXPECT_EQ(project_digest_hex(info, metadata), "0e00577d5e337a7b21eba960db9108cce9ec825b8aee7f0c4bc5813417627724");
}

// The digests published for the standard library agree with the files read in blocks, and the
// library's own metadata validates.
TEST(ProjectChecksumRealData, SystemsLibraryDigests) {
    QUARVE_SKIP_WITHOUT_RELEASE_FILES();
    const std::string shared(QUARVE_SHARED_DIR);
    const std::string dir = shared + "/data/sysml-release/sysml.library/Systems Library";
    auto files = read_local_src_project({.project_path = dir});
    ASSERT_TRUE(files.has_value()) << files.error().message();
    ASSERT_TRUE(files->first && files->second);
    ASSERT_TRUE(validate_project_metadata(*files->second).has_value());
    std::istringstream published(fs_read_to_string(shared + "/data/stdlib-sha256.txt").value());
    std::size_t compared = 0;
    for (std::string line; std::getline(published, line);) {
        std::istringstream fields(line);
        std::string symbol, digest;
        // Comment lines, lines with fewer than two fields and symbols from outside this library's
        // index are passed over.
        if (line.starts_with('#') || !(fields >> symbol >> digest) || !files->second->index.contains(symbol)) continue;
        EXPECT_EQ(source_file_sha256_hex(dir, symbol + ".sysml").value(), digest) << symbol;
        ++compared;
    }
    // Without this count the loop could pass after comparing nothing, for example if the list were
    // empty.
    EXPECT_EQ(compared, files->second->index.size());
}

} // namespace
} // namespace bundra::model
