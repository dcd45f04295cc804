/*
 * Checks how the `.project.json` of an installed project becomes an entry of the environment
 * manifest. Most tests write that file into a temporary directory, wrap the directory with
 * `installed_copy` and pass it to `env_entry_for_project`, which appends an entry or merges
 * identifiers into one that is there. The last test takes the other route, where
 * `read_copied_records` reads the records of a fresh copy ahead of time, and compares the outcome
 * with `read_env_entry_of_project`.
 */
#include "core/env/env_entry_for_project.hpp"
#include "core/env/env_put_project.hpp"
#include "core/model/project_iri.hpp"
#include "platform/error/internal_error.hpp"
#include "tests/support/release_files.hpp"
#include "tests/unit/core_env/env_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bundra::env {
namespace {

using testing::env_entry;

// A project directory as installation leaves it, named in the entry by `nominal`.
project::LocalSrcProject installed_copy(const std::string& dir, std::string nominal = "lib/copy") {
    auto project = project::LocalSrcProject::at(dir);
    // The entry's path is taken from here and not from `dir`. A project without a nominal path
    // makes `env_entry_for_project` throw, as the end of FailsBeforeTheManifestChanges shows.
    project.nominal_path = std::move(nominal);
    return project;
}

// Both arguments are pasted in unescaped: `usages` must be a complete JSON array, and `version`
// must not contain quotes.
std::string info_json_for(const std::string& version, const std::string& usages = "[]") {
    return R"({"name": "Lib", "publisher": "acme", "version": ")" + version + R"(", "usage": )" + usages + "}";
}

TEST(EnvEntryForProject, RecordsARealLibraryProject) {
    QUARVE_SKIP_WITHOUT_RELEASE_FILES();
    platform::fs::TempDir temp = platform::fs::TempDir::create().value();
    const std::string library =
        platform::fs::join(QUARVE_SHARED_DIR, "data/sysml-release/sysml.library/Systems Library/.project.json");
    testing::write_file(temp.path(), ".project.json", testing::read_file(library));
    EnvManifest manifest = new_env_manifest();
    const EnvProjectChecksum checksum{EnvProjectChecksum::Kind::Kpar, "feed"};
    ASSERT_TRUE(env_entry_for_project(manifest, {"urn:sysml:systems"}, installed_copy(temp.path(), "lib/sysml_2.0.0"),
                                      checksum));
    // Name, version and usages must come from the library's own file, while path, identifiers and
    // checksum come from the call.
    EnvProject expected = env_entry("SysML Systems Library", "2.0.0", "lib/sysml_2.0.0", {"urn:sysml:systems"});
    expected.usages = {"https://www.omg.org/spec/KerML/20250201/Semantic-Library.kpar",
                       "https://www.omg.org/spec/KerML/20250201/Data-Type-Library.kpar",
                       "https://www.omg.org/spec/KerML/20250201/Function-Library.kpar"};
    expected.checksum = checksum;
    EXPECT_EQ(manifest.project, std::vector<EnvProject>{expected});
}

// Two of the five usages reach the entry. A `resource` is taken as it stands, without its version
// constraint, and a `kparPath` with both publisher and name becomes the IRI built from the two. An
// empty publisher, an empty name or an unknown kind of usage adds nothing and is no error.
TEST(EnvEntryForProject, UsagesNamedByIri) {
    platform::fs::TempDir temp = platform::fs::TempDir::create().value();
    testing::write_file(temp.path(), ".project.json",
                        info_json_for("1.0.0", R"([{"resource": "urn:kpar:base", "versionConstraint": "1"},
                                               {"dir": "../a", "publisher": "", "name": "A"},
                                               {"kparPath": "b.kpar", "publisher": "acme", "name": "b"},
                                               {"kparPath": "c.kpar", "publisher": "acme", "name": ""},
                                               {"future": true}])"));
    EnvManifest manifest = new_env_manifest();
    ASSERT_TRUE(env_entry_for_project(manifest, {"urn:a"}, installed_copy(temp.path()), std::nullopt));
    ASSERT_EQ(manifest.project.size(), 1u);
    EXPECT_EQ(manifest.project[0].usages,
              (std::vector<std::string>{"urn:kpar:base", model::project_iri_from_publisher_name("acme", "b")}));
    EXPECT_EQ(manifest.project[0].publisher, "acme");
}

// An entry of the same version text that shares an identifier takes the new identifiers.
TEST(EnvEntryForProject, MergesIntoAnEntryOfTheSameVersion) {
    struct Case {
        std::string name;
        std::string version;
        std::vector<std::string> identifiers;
        std::vector<std::vector<std::string>> identifiers_after; // of every entry
    };
    // The manifest starts with X at 2.0.0 and A at 1.0.0. Adding B, A, B at 1.0.0 meets the second
    // entry through A and leaves it with A and B, the repeated B taken once. Versions are compared
    // as text, so `1.0` does not meet `1.0.0` and a second entry with A is appended. Without
    // identifiers there is nothing to share, so that copy is appended as well.
    const std::vector<Case> cases = {
        {"shared identifier", "1.0.0", {"B", "A", "B"}, {{"X"}, {"A", "B"}}},
        {"nothing shared", "1.0.0", {"C"}, {{"X"}, {"A"}, {"C"}}},
        {"other version text", "1.0", {"A"}, {{"X"}, {"A"}, {"A"}}},
        {"no identifiers", "1.0.0", {}, {{"X"}, {"A"}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::fs::TempDir temp = platform::fs::TempDir::create().value();
        testing::write_file(temp.path(), ".project.json", info_json_for(c.version));
        EnvManifest manifest = new_env_manifest();
        manifest.project = {env_entry("Lib", "2.0.0", "lib/x", {"X"}), env_entry("Lib", "1.0.0", "lib/a", {"A"})};
        ASSERT_TRUE(env_entry_for_project(manifest, c.identifiers, installed_copy(temp.path()), std::nullopt));
        std::vector<std::vector<std::string>> identifiers;
        for (const auto& entry : manifest.project)
            identifiers.push_back(entry.identifiers.to_strings());
        EXPECT_EQ(identifiers, c.identifiers_after);
        // The copy is named `lib/copy`, so a merge that took over the new path would show here.
        EXPECT_EQ(manifest.project[1].path, "lib/a"); // a merge changes nothing else
    }
}

// The steps share one directory and must keep their order: first it has no `.project.json`, then a
// broken one, then a good one whose name is not the expected one, and last the good one with no
// nominal path.
TEST(EnvEntryForProject, FailsBeforeTheManifestChanges) {
    platform::fs::TempDir temp = platform::fs::TempDir::create().value();
    EnvManifest manifest = new_env_manifest();
    manifest.project = {env_entry("Lib", "1.0.0", "lib/a", {"A"})};
    const EnvManifest before = manifest;

    auto missing = env_entry_for_project(manifest, {"A"}, installed_copy(temp.path()), std::nullopt);
    ASSERT_FALSE(missing);
    EXPECT_EQ(platform::format_error_chain(missing.error()), "missing project info at `" + temp.path() + "`");

    testing::write_file(temp.path(), ".project.json", "{");
    auto unreadable = env_entry_for_project(manifest, {"A"}, installed_copy(temp.path()), std::nullopt);
    ASSERT_FALSE(unreadable);
    EXPECT_TRUE(std::holds_alternative<LocalEnvError::AddProject>(unreadable.error().variant()));
    // Only the opening is compared, which leaves the wording of the JSON reader's own report open.
    EXPECT_TRUE(unreadable.error().message().starts_with(
        "project deserialization error: failed to deserialize `.project.json`: "))
        << unreadable.error().message();

    testing::write_file(temp.path(), ".project.json", info_json_for("1.0.0"));
    auto expecting = installed_copy(temp.path());
    expecting.expected_name = "Other";
    auto mismatch = env_entry_for_project(manifest, {"A"}, expecting, std::nullopt);
    ASSERT_FALSE(mismatch);
    EXPECT_EQ(mismatch.error().message(), "project name `Lib` does not match expected `Other`");
    EXPECT_EQ(manifest, before);

    auto unnamed = project::LocalSrcProject::at(temp.path());
    // A missing nominal path is a mistake of the caller, so it arrives as an exception and not as
    // a returned error. The cast discards the result on purpose.
    EXPECT_THROW((void)env_entry_for_project(manifest, {"A"}, unnamed, std::nullopt), platform::InternalError);
    EXPECT_EQ(manifest, before);
}

// A copy's records read on the thread that made it give the entry that reading them in place
// gives, but for its path and checksum; records that do not read, and usages named by publisher
// and name, are left to be read in place (where a failure is reported).
TEST(EnvEntryForProject, RecordsReadWhereTheCopyWasMade) {
    struct Case {
        std::string name;
        std::optional<std::string> info;
        // Whether `read_copied_records` should fill `records`. When it cannot, it leaves them
        // empty and the test has nothing further to compare.
        bool read_there;
    };
    const std::vector<Case> cases = {
        {"usages by resource", info_json_for("1.0.0", R"([{"resource": "urn:kpar:base", "versionConstraint": "1"},
                                                          {"resource": "urn:kpar:more"}])"),
         true},
        {"no usages", info_json_for("2.0.0"), true},
        {"a usage by publisher and name",
         info_json_for("1.0.0", R"([{"kparPath": "b.kpar", "publisher": "acme", "name": "b"}])"), false},
        {"records that do not parse", "{", false},
        {"no records", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::fs::TempDir parent = platform::fs::TempDir::create().value();
        // `parent` is declared first, so it outlives the copy directory made inside it.
        ProjectCopyDir copy_dir = make_project_copy_dir(parent.path()).value();
        if (c.info) testing::write_file(copy_dir.dir, ".project.json", *c.info);
        read_copied_records(copy_dir);
        ASSERT_EQ(copy_dir.records.has_value(), c.read_there);
        if (!c.read_there) continue;
        // The empty nominal path and the absent checksum leave both fields blank, as they are in
        // records read before the copy has its place, so the two entries can be compared whole.
        const EnvProject in_place = read_env_entry_of_project(installed_copy(copy_dir.dir, ""), std::nullopt).value();
        EXPECT_EQ(*copy_dir.records, in_place);
        // Two empty usage lists would also be equal, so this makes sure that the usages by
        // resource were really read.
        EXPECT_FALSE(copy_dir.records->usages.empty() && c.name == "usages by resource");
    }
}

} // namespace
} // namespace bundra::env
