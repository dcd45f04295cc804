/*
 * Runs index_yank and index_remove on a real temporary index and checks the files, the log and the
 * returned errors. The fixture adds two versions of one project through index_add, and the tests
 * then read the statuses back from versions.json and index.json. A version can be yanked and later
 * removed, but a removed version or project takes no yank and no new archive. Repeating a command
 * that already took effect succeeds with a warning. Tests of refused input compare a snapshot of
 * the whole tree from before and after, so a partial change would show.
 */
#include "tests/unit/core_operations/index/index_test_support.hpp"

#include "core/index/index_files.hpp"
#include "core/operations/index/index_remove.hpp"
#include "core/operations/index/index_status_error.hpp"
#include "core/operations/index/index_yank.hpp"

namespace bundra::operations {
namespace {

using operations_test::inner_error;
using operations_test::kAcmeDir;
using operations_test::kAcmeIri;
using operations_test::write_file;
using index::VersionStatus;

// An index with versions 1.0.0 and 2.0.0 of pkg:bundra/acme-corp/my-lib.
class IndexStatusTest : public operations_test::IndexTest {
protected:
    // A skip in the base SetUp returns from that function only. Without the IsSkipped check the
    // adds below would go on without the release files and without an initialised index.
    void SetUp() override {
        IndexTest::SetUp();
        if (IsSkipped()) return;
        add(acme_archive("1.0.0"));
        add(acme_archive("2.0.0"));
    }

    std::string versions_path() const { return std::string(kAcmeDir) + "/versions.json"; }
    // Parses the file anew on each call, so a result stored before a command is a snapshot to
    // compare with later. A file that does not parse makes value() throw, which fails the test.
    index::VersionsJson versions() const { return index::parse_versions_json(file(versions_path())).value(); }
    // Statuses in file order, which puts the version added last in front: entry 0 is 2.0.0 and
    // entry 1 is 1.0.0. So {Available, Yanked} means that 1.0.0 was yanked and 2.0.0 left alone.
    std::vector<VersionStatus> statuses() const {
        std::vector<VersionStatus> found;
        for (const auto& entry : versions().versions)
            found.push_back(entry.status);
        return found;
    }
    // The fixture's index lists a single project, so entry 0 is the one under test; at() throws if
    // the list is empty.
    index::ProjectStatus project_status() const {
        return index::parse_index_json(file("index.json")).value().projects.at(0).status;
    }
    std::string version_dir(std::string_view version) const {
        return std::string(kAcmeDir) + "/" + std::string(version);
    }
};

TEST_F(IndexStatusTest, YankMarksOneVersionAndKeepsItsFiles) {
    ASSERT_TRUE(index_yank(kAcmeIri, "1.0.0", root).has_value());
    // Taken after the first yank, so that the second one can be shown to leave the entries as they
    // are.
    auto expected = versions();
    EXPECT_EQ(statuses(), (std::vector{VersionStatus::Available, VersionStatus::Yanked}));
    // The raw text is searched as well as the parsed status, which fixes the indentation and the
    // spelling on disk.
    EXPECT_NE(file(versions_path()).find("      \"status\": \"yanked\"\n"), std::string::npos);
    EXPECT_TRUE(exists(version_dir("1.0.0") + "/project.kpar"));
    EXPECT_EQ(messages_at(platform::log::Level::Info).back(), "     Yanking pkg:bundra/acme-corp/my-lib version 1.0.0");

    ASSERT_TRUE(index_yank(kAcmeIri, "1.0.0", root).has_value());
    EXPECT_EQ(versions(), expected);
    // The whole list of warnings is compared, not just the last, so this also shows that the first
    // yank gave none.
    EXPECT_EQ(messages_at(platform::log::Level::Warn),
              std::vector<std::string>{"pkg:bundra/acme-corp/my-lib version 1.0.0 is already yanked"});
}

TEST_F(IndexStatusTest, LookupFailuresNameTheCanonicalProject) {
    std::filesystem::create_directories(at("other/lib"));
    struct Case {
        std::string iri;
        std::string version;
        std::string message;
    };
    const Case cases[] = {
        // Versions are texts: 1.0 is not 1.0.0.
        {std::string(kAcmeIri), "1.0", "pkg:bundra/acme-corp/my-lib version 1.0 does not exist"},
        // A directory alone does not make a project of the index.
        {"pkg:bundra/other/lib", "1.0.0", "Project pkg:bundra/other/lib doesn't exist"},
        // A package URL is used in its canonical form only; the cause says which form that is.
        {"pkg:bundra/Acme-Corp/my-lib", "1.0.0", "malformed `pkg:bundra` IRI `pkg:bundra/Acme-Corp/my-lib`"},
    };
    // Taken after other/lib was created, so that directory belongs to the state which must not
    // change.
    const auto before = operations_test::tree_snapshot(root);
    for (const Case& c : cases) {
        const auto yanked = index_yank(c.iri, c.version, root);
        ASSERT_FALSE(yanked.has_value()) << c.iri;
        // The inner error's own message is compared, because message() of the wrapper also carries
        // the causes and would not be equal to the short text. The check on `malformed` below
        // needs one of those causes and so searches the wrapper's text instead.
        EXPECT_EQ(yanked.error().inner().message(), c.message);
        const auto removed = index_remove(c.iri, c.version, root);
        ASSERT_FALSE(removed.has_value()) << c.iri;
        EXPECT_EQ(removed.error().inner().message(), c.message);
    }
    const auto malformed = index_yank("pkg:bundra/Acme-Corp/my-lib", "1.0.0", root);
    EXPECT_NE(malformed.error().message().find("can be normalized to `pkg:bundra/acme-corp/my-lib`"), std::string::npos)
        << malformed.error().message();
    EXPECT_EQ(operations_test::tree_snapshot(root), before);
}

TEST_F(IndexStatusTest, MissingRootAndIndexFileAreReportedForBothCommands) {
    const std::string missing = at("missing");
    const auto no_root = index_yank(kAcmeIri, "1.0.0", missing);
    ASSERT_FALSE(no_root.has_value());
    EXPECT_EQ(no_root.error().message(), "index root directory `" + missing + "` not found");

    // The same path now exists but is empty, so the root check passes and index.json is the first
    // thing found missing.
    std::filesystem::create_directories(missing);
    const auto no_index = index_remove(kAcmeIri, std::nullopt, missing);
    ASSERT_FALSE(no_index.has_value());
    const auto& error = inner_error<IndexRemoveError>(no_index.error());
    EXPECT_TRUE(std::holds_alternative<IndexRemoveError::NotAnIndex>(error.variant()));
    EXPECT_TRUE(
        error.message().starts_with("directory `" + missing + "` is not an index as it doesn't have index.json"));
    ASSERT_NE(error.source(), nullptr) << "the failure of opening index.json is the cause";
}

TEST_F(IndexStatusTest, RemovingAVersionDeletesItsDirectoryAndKeepsTheProjectListed) {
    ASSERT_TRUE(index_remove(kAcmeIri, std::string("1.0.0"), root).has_value());
    // The entry of 1.0.0 stays in versions.json although its directory is gone. That record is
    // what lets the yank and the second add below be refused as removed instead of treating the
    // version as unknown or new.
    EXPECT_EQ(statuses(), (std::vector{VersionStatus::Available, VersionStatus::Removed}));
    EXPECT_FALSE(exists(version_dir("1.0.0")));
    EXPECT_TRUE(exists(version_dir("2.0.0")));
    EXPECT_EQ(project_status(), index::ProjectStatus::Available);
    EXPECT_EQ(messages_at(platform::log::Level::Info).back(), "    Removing pkg:bundra/acme-corp/my-lib version 1.0.0");

    const auto yank = index_yank(kAcmeIri, "1.0.0", root);
    ASSERT_FALSE(yank.has_value());
    EXPECT_EQ(yank.error().message(), "pkg:bundra/acme-corp/my-lib version 1.0.0 is removed so it cannot be yanked; "
                                      "removed version can only stay removed");
    const auto readd = index_add(std::nullopt, acme_archive("1.0.0"), root);
    ASSERT_FALSE(readd.has_value());
    EXPECT_EQ(readd.error().message(), "pkg:bundra/acme-corp/my-lib version 1.0.0 is removed so it cannot be added "
                                       "again; removed version can only stay removed");

    // Removing it again does not fail on the absent directory: the recorded status is enough to
    // end in a warning.
    ASSERT_TRUE(index_remove(kAcmeIri, std::string("1.0.0"), root).has_value());
    EXPECT_EQ(messages_at(platform::log::Level::Warn).back(),
              "pkg:bundra/acme-corp/my-lib version 1.0.0 is already removed");
}

TEST_F(IndexStatusTest, RemovingTheProjectRetiresEveryVersionAndTheProject) {
    // The removal starts from mixed statuses, 1.0.0 available and 2.0.0 yanked, and both have to
    // end as removed.
    ASSERT_TRUE(index_yank(kAcmeIri, "2.0.0", root).has_value());
    ASSERT_TRUE(index_remove(kAcmeIri, std::nullopt, root).has_value());
    EXPECT_EQ(statuses(), (std::vector{VersionStatus::Removed, VersionStatus::Removed}));
    EXPECT_FALSE(exists(version_dir("1.0.0")));
    EXPECT_FALSE(exists(version_dir("2.0.0")));
    EXPECT_TRUE(exists(versions_path()));
    EXPECT_EQ(file("index.json"),
              "{\n  \"projects\": [\n    {\n      \"iri\": \"pkg:bundra/acme-corp/my-lib\",\n      \"status\": "
              "\"removed\"\n    }\n  ]\n}\n");
    EXPECT_EQ(messages_at(platform::log::Level::Info).back(), "    Removing pkg:bundra/acme-corp/my-lib");

    // 3.0.0 was never in this index, so the refusal can come only from the project's status, not
    // from a version's.
    const auto added = index_add(std::nullopt, acme_archive("3.0.0"), root);
    ASSERT_FALSE(added.has_value());
    EXPECT_EQ(added.error().message(), "project pkg:bundra/acme-corp/my-lib is removed so no new version can be added");

    const auto before = operations_test::tree_snapshot(root);
    ASSERT_TRUE(index_remove(kAcmeIri, std::nullopt, root).has_value());
    EXPECT_EQ(operations_test::tree_snapshot(root), before);
    EXPECT_EQ(messages_at(platform::log::Level::Warn).back(), "pkg:bundra/acme-corp/my-lib is already removed");

    // One version of a removed project: warned about the project, then removed all the same.
    write_file(root, versions_path(),
               index::serialize_versions_json(index::VersionsJson{{{"4.0.0", {}, 1, "sha256:00"}}}));
    // The directory has to exist: removing a version that is not yet marked removed fails with an
    // Io error when its directory is absent, as AVersionListedTwice shows.
    std::filesystem::create_directories(at(version_dir("4.0.0")));
    ASSERT_TRUE(index_remove(kAcmeIri, std::string("4.0.0"), root).has_value());
    EXPECT_FALSE(exists(version_dir("4.0.0")));
    EXPECT_EQ(messages_at(platform::log::Level::Warn).back(), "pkg:bundra/acme-corp/my-lib is already removed");
}

TEST_F(IndexStatusTest, AVersionListedTwice) {
    auto doubled = versions();
    // Entry 1 is 1.0.0, so the file written below lists 2.0.0, 1.0.0, 1.0.0.
    const index::VersionEntry second = doubled.versions.at(1);
    doubled.versions.push_back(second);
    write_file(root, versions_path(), index::serialize_versions_json(doubled));

    ASSERT_TRUE(index_yank(kAcmeIri, "1.0.0", root).has_value());
    // A yank marks every entry with the given version text, and the single warning names the
    // version once.
    EXPECT_EQ(statuses(), (std::vector{VersionStatus::Available, VersionStatus::Yanked, VersionStatus::Yanked}));
    EXPECT_EQ(messages_at(platform::log::Level::Warn).back(), "pkg:bundra/acme-corp/my-lib had duplicate versions "
                                                              "1.0.0, all are yanked");

    // The second entry finds its directory gone with the first.
    const auto removed = index_remove(kAcmeIri, std::string("1.0.0"), root);
    ASSERT_FALSE(removed.has_value());
    EXPECT_TRUE(std::holds_alternative<IndexRemoveError::Io>(inner_error<IndexRemoveError>(removed.error()).variant()));
    // The error does not mean that nothing happened: both entries are marked removed and the
    // shared directory is gone.
    EXPECT_EQ(statuses(), (std::vector{VersionStatus::Available, VersionStatus::Removed, VersionStatus::Removed}));
    EXPECT_FALSE(exists(version_dir("1.0.0")));
}

TEST_F(IndexStatusTest, VersionsThatWouldNameAnotherDirectoryAreRefusedBeforeAnythingChanges) {
    std::filesystem::create_directories(at("acme-corp/victim"));
    write_file(root, "acme-corp/victim/keep.txt", "kept");
    const auto before = operations_test::tree_snapshot(root);
    // Joined to the project's directory, `../victim` would lead to acme-corp/victim and `1.0.0/..`
    // back to the project itself. None of these texts is listed in versions.json, so getting
    // UnsafeVersion and not a "does not exist" error shows that the form is checked before the
    // lookup.
    for (const std::string version : {"../victim", "1.0.0/..", ".hidden", "a\\b", ""}) {
        const auto removed = index_remove(kAcmeIri, version, root);
        ASSERT_FALSE(removed.has_value()) << version;
        EXPECT_TRUE(std::holds_alternative<IndexRemoveError::UnsafeVersion>(
            inner_error<IndexRemoveError>(removed.error()).variant()))
            << version;
        EXPECT_NE(removed.error().message().find("cannot name a directory of the index"), std::string::npos);
    }
    EXPECT_EQ(operations_test::tree_snapshot(root), before);

    // A damaged `versions.json` cannot steer the removal of the whole project either.
    auto damaged = versions();
    // The bad entry comes last, after 2.0.0 and 1.0.0. Checking each version just before deleting
    // it would already have removed those two, so the unchanged tree shows that all are checked
    // before the first deletion.
    damaged.versions.push_back({"../victim", {}, 1, "sha256:00"});
    write_file(root, versions_path(), index::serialize_versions_json(damaged));
    const auto damaged_before = operations_test::tree_snapshot(root);
    const auto removed = index_remove(kAcmeIri, std::nullopt, root);
    ASSERT_FALSE(removed.has_value());
    EXPECT_EQ(removed.error().message(),
              "version `../victim` cannot name a directory of the index: it must be one path "
              "component without `/`, `\\`, `..` or NUL that does not start with `.`");
    EXPECT_EQ(operations_test::tree_snapshot(root), damaged_before);
}

TEST_F(IndexStatusTest, AnUnreadableVersionsFileCarriesTheFixHint) {
    // This is well-formed JSON of the wrong shape, a number where the list of versions belongs, so
    // the hint is not limited to syntax errors.
    write_file(root, versions_path(), "{\"versions\": 3}");
    const auto yanked = index_yank(kAcmeIri, "1.0.0", root);
    ASSERT_FALSE(yanked.has_value());
    EXPECT_EQ(yanked.error().inner().message(),
              "patching json `" + at(versions_path()) + "` failed as the current contents are invalid");
    // The hint is kept apart from the inner error, and the wrapper's message() adds it as the
    // note.
    EXPECT_EQ(yanked.error().suggestion(), "either fix the JSON file to be valid or recreate the index\nfrom the same "
                                           "kpar archives");
    EXPECT_NE(yanked.error().inner().source(), nullptr);
}

} // namespace
} // namespace bundra::operations
