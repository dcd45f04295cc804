/*
 * Runs LocalKparProject against real archives that the `zip` tool or write_zip puts into a private
 * work directory. A test builds an archive, constructs a project over its path, sets any limits,
 * expectations or root, and only then calls a read, because the first read opens the archive with
 * those settings. Members are reached in two ways: stream_source hands over chunks and writes
 * nothing, while read_source extracts a copy into the archive's temporary directory. Many checks
 * therefore count the entries of that directory, or the leftovers seen by ScopedTmpdir, to prove
 * what was or was not written. Errors are compared by message text, so rewording a message breaks
 * these tests.
 */
#include "core/project/kpar_member_extraction.hpp"
#include "core/project/local_kpar_project.hpp"
#include "core/project/local_src_project.hpp"

#include "project_test_support.hpp"

#include "platform/crypto/sha256.hpp"
#include "platform/fs/fs_ops.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace bundra::project {
namespace {

using namespace project_test;
// Declared here so that a reader helper of another file in the same batch does not hide it.
using project_test::read_all;

// The members extracted from the archive: none while its directory is not even made.
std::size_t extracted_count(const LocalKparArchive& opened) {
    // An empty path stands for a directory that was not made yet, so it counts as zero and is not
    // passed to entry_count.
    const std::string& dir = opened.archive.temp_dir();
    return dir.empty() ? 0 : entry_count(dir);
}

// Both archive helpers write to a fixed name below the work directory, so a test must be done with
// one archive before it asks the same helper for another.
class LocalKparTest : public ::testing::Test {
protected:
    // Declared before `tmp`, so it is created first and destroyed last. Tests expect zero
    // leftovers while this directory still exists, so it must not be counted among them.
    platform::fs::TempDir work = platform::fs::TempDir::create().value();
    ScopedTmpdir tmp;

    // A real archive made by `zip` from a project directory below `root`.
    std::string zipped_project(const std::string& root = "pkg") {
        const std::string src = platform::fs::join(work.path(), "src");
        write_project(platform::fs::join(src, root));
        const std::string archive = platform::fs::join(work.path(), "demo.kpar");
        // Runs inside `src` with a relative name, so that members are called `pkg/src/a.sysml` and
        // carry no part of the work path. With an empty root, "." puts `.project.json` at the top
        // of the archive instead.
        run({"zip", "-q", "-r", archive, root.empty() ? "." : root}, src);
        run({"unzip", "-tq", archive});
        return archive;
    }

    // Takes name and content pairs, which allows archives that no project directory would give,
    // such as one with a missing record or a stray entry beside the project folder.
    std::string kpar_with(const std::vector<std::pair<std::string, std::string>>& entries) {
        const std::string archive = platform::fs::join(work.path(), "made.kpar");
        write_zip(archive, entries);
        return archive;
    }
};

// Every read after the opening comes from the archive that was hashed, even when the path names
// another file by then; streamed sources leave nothing behind in the private directory.
TEST_F(LocalKparTest, SourcesComeFromTheArchiveThatWasOpened) {
    const std::string archive = zipped_project();
    const std::string other = kpar_with({{"pkg/src/a.sysml", "package Swapped;\n"}});
    LocalKparProject project(archive, archive);
    // Asking for the checksum forces the opening now. Without it the archive would first be opened
    // after the rename below, and the test would read the swapped file.
    const std::string digest = project.stored_checksum_hex().value().value().hex;
    // The path now names the other archive, whose `src/a.sysml` holds `package Swapped;`. Any read
    // that went back to the path would show that text instead of source_text.
    ASSERT_EQ(std::rename(other.c_str(), archive.c_str()), 0);

    std::string streamed;
    auto done = project.stream_source("src/a.sysml", [&](std::string_view chunk) {
        streamed.append(chunk);
        return true;
    });
    ASSERT_TRUE(done.has_value()) << done.error().message();
    EXPECT_EQ(streamed, source_text);
    EXPECT_EQ(project.open_archive().value()->archive.temp_dir(), "") << "streaming extracts nothing";

    // Extraction is checked apart from streaming, since it also happens after the swap and must
    // still take its bytes from the archive opened first.
    auto opened = project.read_source("src/a.sysml");
    ASSERT_TRUE(opened.has_value()) << opened.error().message();
    EXPECT_EQ(read_all(std::move(*opened)), source_text);
    EXPECT_EQ(project.stored_checksum_hex().value().value().hex, digest);

    // The two failures name different things: a missing member is reported with the root in front,
    // as `pkg/src/none.sysml`, while a refused path is reported just as the caller gave it.
    auto missing = project.stream_source("src/none.sysml", [](std::string_view) { return true; });
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(), "failed to retrieve file from zip archive: pkg/src/none.sysml");
    auto outside = project.stream_source("../x", [](std::string_view) { return true; });
    ASSERT_FALSE(outside.has_value());
    EXPECT_EQ(outside.error().message(), "path `../x` is unsafe: path attempts to escape original path");
}

TEST_F(LocalKparTest, ReadsANestedProjectAndExtractsEachSourceOnce) {
    const std::string archive = zipped_project();
    LocalKparProject project(archive, archive);

    // No root was set on the project, so it is found from where `.project.json` lies in the
    // archive, here below `pkg`. The paths used afterwards are relative to that folder.
    auto files = project.read_project();
    ASSERT_TRUE(files.has_value()) << files.error().message();
    ASSERT_TRUE(files->first && files->second);
    EXPECT_EQ(files->first->name, "demo");
    EXPECT_EQ(*files->second->index.find("A"), "src/a.sysml");
    EXPECT_EQ(project.read_version().value(), "1.0.0");

    auto first = project.read_source("src/a.sysml");
    ASSERT_TRUE(first.has_value()) << first.error().message();
    EXPECT_EQ(read_all(std::move(*first)), source_text);

    // The second read uses the extracted copy: it works even with the archive gone.
    const auto* opened = project.open_archive().value();
    // The copy is named by the SHA-256 of the project path, without `pkg/`. This turns a path with
    // slashes into one flat file name, so no subdirectories are needed in the temporary directory.
    const std::string copy = kpar_extracted_member_path(opened->archive, "src/a.sysml");
    EXPECT_EQ(copy, platform::fs::join(opened->archive.temp_dir(), platform::crypto::sha256_hex("src/a.sysml")));
    ASSERT_TRUE(platform::fs::fs_remove_file(archive).has_value());
    auto second = project.read_source("src/a.sysml");
    ASSERT_TRUE(second.has_value()) << second.error().message();
    EXPECT_EQ(read_all(std::move(*second)), source_text);
}

// What `zip` makes, stored or deflated, with or without a folder around the project, reads
// byte for byte as the directory it was made from.
TEST_F(LocalKparTest, ArchivesMadeByZipReadLikeTheirDirectory) {
    const std::string dir = platform::fs::join(work.path(), "dir");
    write_project(dir);
    write_file(dir, "src/data.bin", binary_bytes());
    const auto expected = LocalSrcProject::at(dir).read_project().value();
    // Both records must be present in the reference. Otherwise the comparison in the loop could
    // succeed with two absent values and prove nothing.
    ASSERT_TRUE(expected.first && expected.second);

    struct Case {
        std::string root;
        std::string level;
        std::string method; // as `unzip -Z` lists the binary member
    };
    // Level `-0` stores and `-6` deflates, which `unzip -Z` shows as `stor` and `defN`. Each is
    // paired with a project at the top and one inside `pkg`.
    const std::vector<Case> cases = {
        {"", "-0", "stor"}, {"", "-6", "defN"}, {"pkg", "-0", "stor"}, {"pkg", "-6", "defN"}};
    for (const auto& [root, level, method] : cases) {
        const std::string what = "root `" + root + "`, " + level;
        // Each case gets its own file, for example `-0.kpar` and `pkg-6.kpar`. `zip` adds to an
        // archive that already exists, so a shared name would mix the cases.
        const std::string archive = platform::fs::join(work.path(), fmt::format("{}{}.kpar", root, level));
        if (root.empty()) {
            run({"zip", "-q", "-r", level, archive, "."}, dir);
        } else {
            const std::string outer = platform::fs::join(work.path(), "outer");
            // Both `pkg` cases use the same outer directory, so it is emptied before the project
            // is copied in again.
            std::filesystem::remove_all(outer);
            std::filesystem::create_directories(outer);
            std::filesystem::copy(dir, platform::fs::join(outer, root), std::filesystem::copy_options::recursive);
            run({"zip", "-q", "-r", level, archive, root}, outer);
        }
        // The level alone proves little, because `zip` stores a member that deflating would not
        // shrink. This makes sure that the listing shows the wanted method at least once.
        EXPECT_NE(run({"unzip", "-Z", archive}).find(method + " "), std::string::npos) << what;

        LocalKparProject project(archive);
        auto files = project.read_project();
        ASSERT_TRUE(files.has_value()) << what << ": " << files.error().message();
        EXPECT_EQ(*files, expected) << what;
        for (const std::string path : {"src/a.sysml", "src/data.bin"}) {
            auto source = project.read_source(path);
            ASSERT_TRUE(source.has_value()) << what << ": " << source.error().message();
            EXPECT_EQ(read_all(std::move(*source)), read_file(platform::fs::join(dir, path))) << what << " " << path;
        }
    }
}

// An archive chooses every size: records past their bound are not read, and extraction stops
// at the archive's total, leaving no partial member behind.
TEST_F(LocalKparTest, SizeBoundsRefuseLargeRecordsAndExtractions) {
    // Trailing spaces are valid JSON whitespace, so the record is sound apart from its size. With
    // 2000 of them it is sure to pass the bound of 1000 bytes set below.
    const std::string padded_info = std::string(info_json) + std::string(2000, ' ');
    {
        LocalKparProject project(kpar_with({{".project.json", padded_info}, {".meta.json", std::string(meta_json)}}));
        project.limits.project_file_bytes = 1000;
        EXPECT_EQ(project.read_info().error().message(),
                  "failed to retrieve file from zip archive: entry too large: `.project.json` unpacks to more than "
                  "1000 bytes");
    }
    // The two sources are sized so that only the second fails: the first takes 600 of the 1000
    // bytes, and another 600 would make 1200. For the same reason the last read of `src/a.sysml`
    // can only succeed if its existing copy is used and not counted again.
    LocalKparProject project(kpar_with({{".project.json", std::string(info_json)},
                                        {".meta.json", std::string(meta_json)},
                                        {"src/a.sysml", std::string(600, 'a')},
                                        {"src/b.sysml", std::string(600, 'b')}}));
    project.limits.unpacked_bytes = 1000;
    ASSERT_TRUE(project.read_source("src/a.sysml").has_value());
    // The refusal names the archive's limit, not what was left of it.
    EXPECT_EQ(project.read_source("src/b.sysml").error().message(),
              "failed to retrieve file from zip archive: entry too large: `src/b.sysml` takes the archive past its "
              "limit of 1000 unpacked bytes");
    // One entry means that the first copy is still there and that nothing of `src/b.sysml` was
    // left when its extraction was refused.
    EXPECT_EQ(entry_count(project.open_archive().value()->archive.temp_dir()), 1u);
    // The first member is extracted once and stays readable.
    EXPECT_EQ(read_all(project.read_source("src/a.sysml").value()), std::string(600, 'a'));
}

// A project path that climbs out of the project, or an absolute one, names no member of the
// project, whatever entries the archive holds; nothing is extracted for it.
TEST_F(LocalKparTest, PathsLeavingTheProjectAreRefused) {
    const std::string dir = platform::fs::join(work.path(), "dir");
    write_file(work.path(), "x", "outside the project");
    write_file(dir, ".project.json", info_json);
    // The checksum table names `../x`, so computing the canonical checksum has to look at a path
    // outside the project. The last check of this test relies on it.
    write_file(dir, ".meta.json", R"({"index":{},"created":"c","checksum":{"../x":{"value":"0","algorithm":"MD5"}}})");
    const std::string top = platform::fs::join(work.path(), "top.kpar");
    run({"zip", "-q", top, ".project.json", ".meta.json", "../x"}, dir);
    // Guards the test itself: if `zip` had dropped the leading `../`, the archive would hold no
    // such entry and the refusals below would show less than they seem to.
    ASSERT_NE(run({"unzip", "-Z1", top}).find("../x\n"), std::string::npos);
    // Here the entry `x` lies beside the project folder, so joining the root and `../x` to
    // `pkg/../x` and then normalising it would hit a real member.
    const std::string nested = kpar_with({{"pkg/.project.json", std::string(info_json)}, {"x", "outside"}});

    const std::string unsafe = "path `../x` is unsafe: path attempts to escape original path";
    for (const auto& archive : {top, nested}) {
        LocalKparProject project(archive);
        // In `src/../../x` the first `..` only undoes `src` and the second one leaves the project,
        // so the path must be judged as a whole and not by its first part. An absolute path has
        // its own message.
        const std::vector<std::pair<std::string, std::string>> refused = {
            {"../x", unsafe},
            {"src/../../x", "path `src/../../x` is unsafe: path attempts to escape original path"},
            {"/x", "path `/x` is absolute"}};
        for (const auto& [path, message] : refused) {
            auto source = project.read_source(path);
            ASSERT_FALSE(source.has_value()) << archive << " " << path;
            EXPECT_EQ(source.error().message(), message);
        }
        EXPECT_EQ(extracted_count(*project.open_archive().value()), 0u);
    }
    // The same refusal has to reach callers who never pass a path themselves, as here the path
    // comes from the archive's own `.meta.json`.
    EXPECT_EQ(LocalKparProject(top).checksum_canonical_hex().error().message(), unsafe);
}

TEST_F(LocalKparTest, StoredChecksumIsTheDigestOfTheWholeFile) {
    const std::string archive = zipped_project("");
    const std::string digest = platform::crypto::sha256_hex(read_file(archive));
    LocalKparProject project(archive);
    auto stored = project.stored_checksum_hex();
    ASSERT_TRUE(stored.has_value()) << stored.error().message();
    EXPECT_EQ(*stored, StoredChecksum::kpar(digest));

    // An expectation that matches in both size and digest must let the opening through and leave
    // the checksum as it was.
    LocalKparProject expecting(archive);
    expecting.expected_archive = ExpectedArchive{read_file(archive).size(), digest};
    EXPECT_EQ(expecting.stored_checksum_hex().value(), StoredChecksum::kpar(digest));
}

TEST_F(LocalKparTest, CanonicalChecksumReadsTheMembers) {
    const std::string archive = zipped_project();
    // The result has two layers: the outer one tells failure from success, the inner one whether
    // there is a checksum at all. A SHA-256 in hex is 32 bytes, so 64 characters.
    auto checksum = LocalKparProject(archive).checksum_canonical_hex();
    ASSERT_TRUE(checksum.has_value()) << checksum.error().message();
    ASSERT_TRUE(checksum->has_value());
    EXPECT_EQ((*checksum)->size(), 64u);
}

TEST_F(LocalKparTest, AnEncryptedEntryBeforeTheRootEndsTheSearch) {
    const std::string dir = platform::fs::join(work.path(), "enc");
    write_file(dir, "secret.txt", "hidden");
    write_project(dir);
    const std::string archive = platform::fs::join(work.path(), "enc.kpar");
    // `zip` appends new members, so two runs fix the order, with `secret.txt` ahead of
    // `.project.json`. They also limit the password to the first member. The search for the root
    // meets the encrypted entry first and fails there.
    run({"zip", "-q", "-P", "pw", archive, "secret.txt"}, dir);
    run({"zip", "-q", archive, ".project.json", ".meta.json"}, dir);

    auto files = LocalKparProject(archive).read_project();
    ASSERT_FALSE(files.has_value());
    EXPECT_EQ(files.error().message(),
              "failed to retrieve file from zip archive: unsupported Zip archive: Password required to decrypt file");

    // Listed after the root, it is never looked at; reading it as a source gives the reason.
    const std::string later = platform::fs::join(work.path(), "later.kpar");
    // The same two steps in the opposite order, so the root is found before the encrypted entry is
    // reached.
    run({"zip", "-q", later, ".project.json", ".meta.json"}, dir);
    run({"zip", "-q", "-P", "pw", later, "secret.txt"}, dir);
    LocalKparProject project(later);
    ASSERT_TRUE(project.read_project().has_value());
    auto source = project.read_source("secret.txt");
    ASSERT_FALSE(source.has_value());
    EXPECT_EQ(source.error().message(),
              "failed to retrieve file from zip archive: unsupported Zip archive: Password required to decrypt file");
    EXPECT_EQ(extracted_count(*project.open_archive().value()), 0u);
}

TEST_F(LocalKparTest, OpeningFailuresAndTheirOrder) {
    const std::string archive = zipped_project();
    const std::string digest = platform::crypto::sha256_hex(read_file(archive));
    const std::uint64_t size = read_file(archive).size();
    const std::string empty = write_file(work.path(), "empty.kpar", "");
    const std::string not_zip = write_file(work.path(), "page.kpar", "<html></html>");
    // The same digest in capitals, to show that the comparison is case-sensitive. The characters
    // go through unsigned char because std::toupper is undefined for negative values other than
    // EOF.
    std::string upper = digest;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    struct Case {
        std::string path;
        std::optional<ExpectedArchive> expected;
        std::string message;
    };
    // The rows are built to fix which check comes first. The empty file also has a wrong expected
    // size and digest, yet is reported as empty; the third row is wrong in both size and digest,
    // yet only the size is reported. The digest is reached only when the size agrees, as in the
    // last row.
    const std::vector<Case> cases = {
        {empty, ExpectedArchive{9, "x"}, fmt::format("kpar at `{}` is an empty file", empty)},
        {not_zip, std::nullopt, fmt::format("failed to parse zip archive `{}`: invalid Zip archive: ", not_zip)},
        {archive, ExpectedArchive{size + 1, "0"},
         fmt::format("kpar at `{}` has size {} bytes but the expected size was {} bytes", archive, size, size + 1)},
        {archive, ExpectedArchive{size, upper},
         fmt::format("kpar at `{}` has sha256 `{}` but the expected digest was `{}`", archive, digest, upper)},
    };
    for (const auto& c : cases) {
        LocalKparProject project(c.path);
        project.expected_archive = c.expected;
        for (int attempt = 0; attempt < 2; ++attempt) { // a failed opening is tried again
            auto files = project.read_project();
            ASSERT_FALSE(files.has_value()) << c.path;
            EXPECT_TRUE(files.error().message().starts_with(c.message)) << files.error().message();
        }
        // Neither of the two failed attempts may leave a temporary directory behind, even while
        // the project object is still alive.
        EXPECT_EQ(tmp.leftovers(), 0u) << c.message;
    }
}

TEST_F(LocalKparTest, IdentityChecksNeedAnExpectedName) {
    const std::string archive = zipped_project();
    struct Case {
        std::optional<std::string> publisher;
        std::optional<std::string> name;
        std::string error; // empty: opens
    };
    // The expected name switches the checks on. With a name but no publisher, the archive's `acme`
    // is compared with none and fails; with the publisher `other` but no name, nothing is compared
    // and the archive opens.
    const std::vector<Case> cases = {
        {std::nullopt, "demo", "project publisher `acme` does not match expected `<none>`"},
        {"other", std::nullopt, ""},
        {"acme", "demo", ""},
        {"acme", "else", "project name `demo` does not match expected `else`"},
    };
    for (const auto& c : cases) {
        LocalKparProject project(archive);
        project.expected_publisher = c.publisher;
        project.expected_name = c.name;
        auto opened = project.open_archive();
        EXPECT_EQ(opened ? std::string() : opened.error().message(), c.error);
    }

    const std::string bare = kpar_with({{"p/.meta.json", "{}"}, {"p/x/.project.json", "{}"}});
    LocalKparProject no_info(bare);
    // With the root fixed to `p` there is no search, so the `.project.json` in `p/x` does not
    // stand in for the missing one. The expected name then has nothing to be compared with, which
    // is a failure.
    no_info.root = KparRoot::in_dir("p");
    no_info.expected_name = "demo";
    EXPECT_EQ(no_info.read_project().error().message(), "project is missing project information file `.project.json`");
}

TEST_F(LocalKparTest, MissingFilesAreAbsentAndBadOnesFail) {
    // A record that is not in the archive gives an empty optional within a successful result, so
    // callers must test both layers.
    const std::string only_info = kpar_with({{"p/.project.json", std::string(info_json)}});
    auto files = LocalKparProject(only_info).read_project();
    ASSERT_TRUE(files.has_value());
    EXPECT_TRUE(files->first.has_value());
    EXPECT_FALSE(files->second.has_value());

    // This is well-formed JSON with a number where the name must be a string, so it is the
    // conversion to the project type that fails, not the parsing.
    const std::string bad = kpar_with({{".project.json", "{\"name\": 1}"}});
    auto info = LocalKparProject(bad).read_info();
    ASSERT_FALSE(info.has_value());
    EXPECT_TRUE(info.error().message().starts_with(
        "project deserialization error: failed to deserialize `.project.json`: invalid type"))
        << info.error().message();
}

TEST_F(LocalKparTest, AMissingMemberNamesTheRootAndLeavesNoFile) {
    const std::string archive = zipped_project();
    LocalKparProject project(archive);
    auto source = project.read_source("src/none.sysml");
    ASSERT_FALSE(source.has_value());
    EXPECT_EQ(source.error().message(), "failed to retrieve file from zip archive: pkg/src/none.sysml");
    // The helper gives zero whether or not the failed read had already made the directory, so the
    // test does not depend on that.
    EXPECT_EQ(extracted_count(*project.open_archive().value()), 0u);
}

TEST_F(LocalKparTest, TemporaryDirectoryGoesWithTheProject) {
    const std::string archive = zipped_project();
    {
        // This way of making a project creates its directory at once, before any read, which is
        // why one leftover is seen straight away.
        auto project = fs_create_temp_dir(archive);
        ASSERT_TRUE(project.has_value());
        EXPECT_EQ(tmp.leftovers(), 1u);
        ASSERT_TRUE(project->read_source("src/a.sysml").has_value());
        EXPECT_EQ(tmp.leftovers(), 1u); // the extraction went into the directory made up front
    }
    EXPECT_EQ(tmp.leftovers(), 0u);
    {
        // A project constructed directly makes its directory only when something is first
        // extracted. Both kinds own the directory, and it goes when they leave their scope.
        LocalKparProject project(archive);
        ASSERT_TRUE(project.stream_source("src/a.sysml", [](std::string_view) { return true; }).has_value());
        EXPECT_EQ(tmp.leftovers(), 0u); // streaming made no directory
        ASSERT_TRUE(project.read_source("src/a.sysml").has_value());
        EXPECT_EQ(tmp.leftovers(), 1u);
    }
    EXPECT_EQ(tmp.leftovers(), 0u);
}

TEST_F(LocalKparTest, LockSourcesRecordTheNominalPath) {
    const std::string archive = zipped_project();
    // The first path is the one opened; the second is only recorded. The lock source must carry
    // `deps/x.kpar` together with the size and digest of the file that was really read.
    LocalKparProject project(archive, "deps/x.kpar");
    auto sources = project.lock_sources(LockContext{});
    ASSERT_TRUE(sources.has_value()) << sources.error().message();
    const auto digest = platform::crypto::sha256_hex(read_file(archive));
    EXPECT_EQ(*sources,
              (std::vector<Source>{Source{Source::LocalKpar{"deps/x.kpar", read_file(archive).size(), digest}}}));
}

} // namespace
} // namespace bundra::project
