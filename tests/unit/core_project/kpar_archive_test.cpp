/*
 * Checks how an archive is read as a project: which member decides the project root, how a project
 * path becomes a member name below it, and where an extracted member is kept. Archives are written
 * on the spot with chosen member names. The tests go from the root search alone, through building
 * names with no archive file, to opening, reading and extracting together.
 */
#include "core/project/kpar_archive.hpp"
#include "core/project/kpar_member_extraction.hpp"
#include "core/project/kpar_project_files.hpp"

#include "project_test_support.hpp"

#include "platform/crypto/sha256.hpp"

#include <gtest/gtest.h>

namespace bundra::project {
namespace {

using namespace project_test;

TEST(KparArchive, ProjectRootIsTheFirstSafeProjectFile) {
    struct Case {
        std::vector<std::string> names;
        std::string root_or_error;
    };
    // Archive order decides, not depth, and an empty root means the top level. Names that climb
    // out are passed over without ending the search, so `../.project.json` followed by
    // `ok/.project.json` gives `ok`. Case matters, and a trailing slash is ignored.
    const std::vector<Case> cases = {
        {{"a/b/.project.json", ".project.json"}, "a/b"},
        {{"readme.txt", ".project.json", "x/.project.json"}, ""},
        {{"../.project.json", "a/../../.project.json"}, "path `.project.json` not found"},
        {{".Project.json"}, "path `.project.json` not found"},
        {{"../.project.json", "ok/.project.json"}, "ok"},
        {{"x/.project.json/"}, "x"},
        // A leading `/` climbs nowhere: the project lies below it.
        {{"/p/.project.json"}, "/p"},
        {{"/../.project.json", "/.project.json"}, "/"},
    };
    const platform::fs::TempDir work = platform::fs::TempDir::create().value();
    const std::string archive = platform::fs::join(work.path(), "made.kpar");
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto& name : c.names)
            entries.emplace_back(name, "{}");
        write_zip(archive, entries);
        auto zip = open_kpar_zip(archive);
        ASSERT_TRUE(zip.has_value());
        auto root = kpar_find_project_root(*zip);
        // Root and error message share one column, so a case that fails unexpectedly shows its
        // message.
        EXPECT_EQ(root ? *root : root.error().message(), c.root_or_error) << c.names.front();
    }
}

TEST(KparArchive, MembersLieBelowTheRootUnlessAbsolute) {
    // No `a.kpar` is written, since building a member name needs only the root. A root of `/` must
    // not double the slash, and without a root the path is used as it stands.
    const KparArchive nested("a.kpar", "pkg", platform::fs::TempDir::create().value());
    EXPECT_EQ(nested.member_name("src/a.sysml"), "pkg/src/a.sysml");
    EXPECT_EQ(nested.member_name("/x"), "/x");
    const KparArchive slash("a.kpar", "/", platform::fs::TempDir::create().value());
    EXPECT_EQ(slash.member_name(".meta.json"), "/.meta.json");
    const KparArchive top("a.kpar", std::nullopt, platform::fs::TempDir::create().value());
    EXPECT_EQ(top.member_name("a/b"), "a/b");
}

TEST(KparArchive, ExtractsEachPathTextOnceUnderItsDigest) {
    ScopedTmpdir tmp;
    const platform::fs::TempDir work = platform::fs::TempDir::create().value();
    const std::string path = platform::fs::join(work.path(), "a.kpar");
    // Names that begin with `/` are read the same way: by name, extracted under their digests.
    for (const std::string root : {"p", "/p"}) {
        SCOPED_TRACE(root);
        write_zip(path, {{root + "/.project.json", std::string(info_json)}, {root + "/a/b.sysml", "B"}});
        auto archive = open_kpar_archive(platform::fs::TempDir::create().value(), path, KparRoot::find());
        ASSERT_TRUE(archive.has_value()) << archive.error().message();
        EXPECT_EQ(archive->root(), root);
        EXPECT_EQ(kpar_read_info_file(*archive).value()->name, "demo");
        // A missing `.meta.json` is an empty result, not an error.
        EXPECT_FALSE(kpar_read_meta_file(*archive).value().has_value());

        EXPECT_EQ(kpar_open_source(*archive, "a/b.sysml").value().read_to_end().value(), "B");
        // The file name is the digest of the path as asked for, without the root and regardless of
        // content, so both roots give the same name.
        EXPECT_EQ(kpar_extracted_member_path(*archive, "a/b.sysml"),
                  platform::fs::join(archive->temp_dir(), platform::crypto::sha256_hex("a/b.sysml")));
        // `./a/b.sysml` is another text, so another (missing) member: nothing new is kept.
        auto other = kpar_open_source(*archive, "./a/b.sysml");
        ASSERT_FALSE(other.has_value());
        EXPECT_EQ(other.error().message(), "failed to retrieve file from zip archive: " + root + "/./a/b.sysml");
        // Only the source was extracted: reading the records and the failed lookup added no file.
        EXPECT_EQ(entry_count(archive->temp_dir()), 1u);
    }

    // A failed opening removes the directory it was given.
    const std::string bad = write_file(work.path(), "bad.kpar", "not a zip");
    // Compared with a count taken just before, not with 0, because `work` was itself made after
    // `tmp`.
    const std::size_t before = tmp.leftovers();
    auto failed = open_kpar_archive(platform::fs::TempDir::create().value(), bad, KparRoot::find());
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(tmp.leftovers(), before);
}

} // namespace
} // namespace bundra::project
