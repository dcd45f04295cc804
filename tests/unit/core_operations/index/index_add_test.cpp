/*
 * Runs index_init and index_add on temporary directories and compares the files, messages and
 * typed errors they leave. Tests on the IndexTest fixture start from an initialised index without
 * projects. Successful adds are followed by checks of the stored archive, the rewritten project
 * files, `versions.json` and `index.json`. Refused adds go through one helper of RefusedAddTest,
 * which compares the directory tree before and after the call; its table recreates the index for
 * each row because some rows damage it. The last tests cover versions that are already listed or
 * yanked, and the text of an error built by hand.
 */
#include "tests/unit/core_operations/index/index_test_support.hpp"

#include "core/index/index_files.hpp"
#include "core/index/index_init_error.hpp"
#include "core/model/project_file_limit.hpp"
#include "core/operations/index/index_add_error.hpp"
#include "core/operations/index/index_yank.hpp"

#include <fmt/format.h>

#include <functional>

namespace bundra::operations {
namespace {

using operations_test::IndexTest;
using operations_test::inner_error;
using operations_test::KparProject;
using operations_test::read_file;
using operations_test::write_file;

// The exact text of a new index, indentation and final newline included. It also serves to show
// that a failed add listed no project.
constexpr std::string_view kEmptyIndex = "{\n  \"projects\": []\n}\n";

TEST(IndexInit, CreatesTheRootWithItsParentsAndNeverTouchesAnExistingIndex) {
    const auto work = platform::fs::TempDir::create().value();
    // Neither `a` nor `b` exists in the fresh directory, so init has to create the whole chain.
    const std::string root = platform::fs::join(work.path(), "a/b/index");
    ASSERT_TRUE(index_init(root).has_value());
    EXPECT_EQ(read_file(root + "/index.json"), kEmptyIndex);

    // The content differs from what init writes, in layout as well as in the listed project, so
    // any rewrite would show in the last check.
    write_file(root, "index.json", R"({"projects": [{"iri": "urn:kept"}]})");
    const auto again = index_init(root);
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().message(), "`bundra index init` cannot be run on an existing index");
    EXPECT_FALSE(again.error().suggestion().has_value());
    EXPECT_TRUE(std::holds_alternative<index::IndexInitError::AlreadyExists>(
        operations_test::inner_error<index::IndexInitError>(again.error()).variant()));
    EXPECT_EQ(read_file(root + "/index.json"), R"({"projects": [{"iri": "urn:kept"}]})");
}

TEST_F(IndexTest, AddCopiesTheArchiveRewritesItsProjectFilesAndListsTheVersion) {
    // The published files as they are: `.project.json` has its keys in another order than the
    // index writes them.
    const std::string library = operations_test::stdlib_dir(operations_test::kDataTypeLibrary);
    KparProject published = operations_test::stdlib_project();
    // The two JSON files go in as raw bytes, which keeps their published key order in the archive;
    // the stored `.project.json` can then differ from the archived one only through the rewrite.
    std::vector<operations_test::ZipMember> members{{".project.json", read_file(library + "/.project.json")},
                                                  {".meta.json", read_file(library + "/.meta.json")}};
    members.insert(members.end(), published.files.begin(), published.files.end());
    const std::string kpar = platform::fs::join(work.path(), "data-types.kpar");
    operations_test::write_kpar(kpar, members);
    const std::string iri = "https://www.omg.org/spec/KerML/20250201/Data-Type-Library.kpar";

    add(kpar, iri);

    // An IRI that is not of the `pkg:bundra/<publisher>/<name>` form gets a directory under
    // `_iri/` named by the SHA-256 of the whole IRI, so its slashes and colon never reach the
    // path.
    const std::string project_dir = "_iri/" + operations_test::sha256_of(iri);
    const std::string bytes = read_file(kpar);
    // The archive must be stored byte for byte, because the size and digest expected in
    // `versions.json` below are taken from these same bytes.
    EXPECT_EQ(file(project_dir + "/1.0.0/project.kpar"), bytes);
    EXPECT_EQ(file(project_dir + "/1.0.0/.project.json"), R"json({
  "name": "Kernel Data Type Library",
  "description": "Standard data type library for the Kernel Modeling Language (KerML)",
  "version": "1.0.0",
  "usage": [
    {
      "resource": "https://www.omg.org/spec/KerML/20250201/Semantic-Library.kpar",
      "versionConstraint": "1.0.0"
    }
  ]
}
)json");
    // The published meta file already has the written layout, so the final newline is the one
    // difference.
    EXPECT_EQ(file(project_dir + "/1.0.0/.meta.json"), read_file(library + "/.meta.json") + "\n");
    // Doubled braces are fmt escapes for literal ones; the two `{}` fields take the archive's size
    // and digest. The usage list is repeated here from `.project.json`.
    EXPECT_EQ(file(project_dir + "/versions.json"), fmt::format(R"({{
  "versions": [
    {{
      "version": "1.0.0",
      "usage": [
        {{
          "resource": "https://www.omg.org/spec/KerML/20250201/Semantic-Library.kpar",
          "versionConstraint": "1.0.0"
        }}
      ],
      "kpar_size": {},
      "kpar_digest": "sha256:{}"
    }}
  ]
}}
)",
                                                                bytes.size(), operations_test::sha256_of(bytes)));
    EXPECT_EQ(file("index.json"),
              fmt::format("{{\n  \"projects\": [\n    {{\n      \"iri\": \"{}\"\n    }}\n  ]\n}}\n", iri));
    EXPECT_EQ(messages_at(platform::log::Level::Info).back(), fmt::format("      Adding {} version 1.0.0", iri));
    EXPECT_EQ(tmp.leftovers(), 0u) << "the archive's temporary directory is removed";
}

TEST_F(IndexTest, PublisherAndNameMakeThePackageUrlAndTheProjectPath) {
    // With no IRI given, the path is built from the normalized publisher and name instead of a
    // hash below `_iri/`.
    add(acme_archive("1.0.0"));
    EXPECT_TRUE(exists("acme-corp/my-lib/1.0.0/project.kpar"));
    EXPECT_EQ(index::parse_index_json(file("index.json")).value().projects,
              (std::vector<index::IndexProject>{{std::string(operations_test::kAcmeIri)}}));

    // A matching package URL names the same project; the project is listed once.
    add(acme_archive("1.1.0"), std::string(operations_test::kAcmeIri));
    EXPECT_EQ(index::parse_index_json(file("index.json")).value().projects.size(), 1u);
}

// Reduces a `versions.json` text to its version strings in file order, so that tests can compare
// the ordering without spelling out sizes and digests.
std::vector<std::string> listed_versions(const std::string& versions_json) {
    std::vector<std::string> versions;
    const auto parsed = index::parse_versions_json(versions_json).value();
    for (const auto& entry : parsed.versions)
        versions.push_back(entry.version);
    return versions;
}

TEST_F(IndexTest, VersionsAreListedHighestFirstAndAnUnsortedListIsSortedOnTheNextAdd) {
    // Added out of order on purpose. Semantic versioning ranks a pre-release below its release, so
    // 1.5.0-rc.1 belongs after 1.5.0 but still ahead of 1.0.0.
    for (const char* version : {"1.0.0", "2.0.0", "1.5.0", "1.5.0-rc.1"})
        add(acme_archive(version));
    const std::string versions = std::string(operations_test::kAcmeDir) + "/versions.json";
    EXPECT_EQ(listed_versions(file(versions)), (std::vector<std::string>{"2.0.0", "1.5.0", "1.5.0-rc.1", "1.0.0"}));

    auto unsorted = index::parse_versions_json(file(versions)).value();
    // The file now runs 1.0.0, 1.5.0-rc.1, 1.5.0, 2.0.0. Placing 1.2.0 somewhere in that order
    // could not give the expected list, so the add has to sort the old entries too.
    std::reverse(unsorted.versions.begin(), unsorted.versions.end());
    write_file(root, versions, index::serialize_versions_json(unsorted));
    add(acme_archive("1.2.0"));
    EXPECT_EQ(listed_versions(file(versions)),
              (std::vector<std::string>{"2.0.0", "1.5.0", "1.5.0-rc.1", "1.2.0", "1.0.0"}));
}

TEST_F(IndexTest, EmptyIndexFilesAreEmptyListsAndAreWrittenWhole) {
    // A file of zero bytes is not valid JSON, yet it counts as an empty list. Truncated JSON is
    // refused instead, as the `invalid index.json` row further down shows.
    write_file(root, "index.json", "");
    write_file(root, std::string(operations_test::kAcmeDir) + "/versions.json", "");
    add(acme_archive("1.0.0"));
    EXPECT_EQ(file("index.json"),
              "{\n  \"projects\": [\n    {\n      \"iri\": \"pkg:bundra/acme-corp/my-lib\"\n    }\n  ]\n}\n");
    EXPECT_EQ(listed_versions(file(std::string(operations_test::kAcmeDir) + "/versions.json")),
              std::vector<std::string>{"1.0.0"});
}

TEST_F(IndexTest, AnExistingVersionDirectoryFailsTheAddAndLeavesNoVersionsFile) {
    // The version directory is in place before the add, so the add's own attempt to create it
    // fails. The project directory exists as well, still without a `versions.json`.
    std::filesystem::create_directories(at("acme-corp/my-lib/1.0.0"));
    const auto added = index_add(std::nullopt, acme_archive("1.0.0"), root);
    ASSERT_FALSE(added.has_value());
    const auto& error = inner_error<IndexAddError>(added.error());
    ASSERT_TRUE(std::holds_alternative<IndexAddError::Io>(error.variant()));
    // The kind pins the failure to creating a directory; another I/O error would carry the same
    // IndexAddError::Io alternative.
    EXPECT_EQ(std::get<IndexAddError::Io>(error.variant()).error.kind(), platform::fs::FsIoError::Kind::MkDir);
    // An empty `versions.json` would break every client that fetches the project.
    EXPECT_FALSE(exists("acme-corp/my-lib/versions.json"));
    // A project whose first version could not be stored must not be listed either.
    EXPECT_EQ(file("index.json"), kEmptyIndex);
}

// One refused add: how to prepare it, the IRI to pass and the texts to expect. Leaving out
// `hint_part` demands that the error has no suggestion; it does not skip the check.
struct RefusedAdd {
    std::string name;
    std::function<std::string(IndexTest&)> archive; // prepares the index, gives the archive path
    // Without a value, the add has to derive the IRI from the publisher and name in the archive.
    std::optional<std::string> iri;
    // `{index}` may appear too, but expect_refused does not fill it in; ChangesNoIndexFile
    // replaces it with the index root beforehand.
    std::string message;                  // "{kpar}" stands for the absolute archive path
    std::optional<std::string> hint_part; // a text the hint contains
};

class RefusedAddTest : public IndexTest {
protected:
    // Prepares the case, runs the add against `index_root` and checks message, hint and directory
    // tree. A failing ASSERT returns from this helper only, so a caller that loops over cases goes
    // on to the next one.
    void expect_refused(const RefusedAdd& c, std::string_view index_root) {
        auto kpar = c.archive(*this);
        // The snapshot must come after the archive callback, which may write the archive or damage
        // index files. Taken earlier, it would count that preparation as a change made by the add.
        const auto snapshot = operations_test::tree_snapshot(work.path());
        const auto added = index_add(c.iri, kpar, index_root);
        ASSERT_FALSE(added.has_value()) << c.name;
        std::string expected = c.message;
        // Replaces the first `{kpar}` only, so a message can name the archive once; 6 is the
        // length of the placeholder.
        if (const auto at = expected.find("{kpar}"); at != std::string::npos) expected.replace(at, 6, kpar);
        EXPECT_EQ(added.error().inner().message(), expected) << c.name;
        if (c.hint_part) {
            // ASSERT rather than EXPECT, because the next check dereferences the suggestion.
            ASSERT_TRUE(added.error().suggestion().has_value()) << c.name;
            EXPECT_NE(added.error().suggestion()->find(*c.hint_part), std::string::npos)
                << c.name << ": " << *added.error().suggestion();
        } else {
            EXPECT_FALSE(added.error().suggestion().has_value()) << c.name;
        }
        // Nothing below the index changed, apart from a project directory made for the add.
        auto after = operations_test::tree_snapshot(work.path());
        // Drops only directories that are new since the snapshot. A new `acme-corp/my-lib` entry
        // goes, while a new `acme-corp/my-lib/versions.json`, a changed file or a missing entry
        // stays different and fails the comparison. `erase` returns the next iterator, which keeps
        // the loop valid while the map shrinks.
        for (auto it = after.begin(); it != after.end();) {
            it = (!snapshot.contains(it->first) && it->second == "<dir>") ? after.erase(it) : std::next(it);
        }
        EXPECT_EQ(after, snapshot) << c.name;
    }
};

TEST_F(RefusedAddTest, ChangesNoIndexFile) {
    // A valid archive, for rows where the IRI alone must cause the refusal.
    const auto plain = [](IndexTest& t) { return t.acme_archive("1.0.0"); };
    const auto with_versions = [](std::string text) {
        // The text is captured by value because the parameter is gone by the time the row runs.
        // The file is written only then, after the loop has recreated the index, which would
        // otherwise have wiped it.
        return [text](IndexTest& t) {
            write_file(t.root, "acme-corp/my-lib/versions.json", text);
            return t.acme_archive("1.0.0");
        };
    };
    const std::string entry = R"({"version": "%s", "usage": [], "kpar_size": 1, "kpar_digest": "sha256:00"})";
    // Fills the `%s` of a copy of `entry` by plain text replacement, with no printf involved.
    // Capturing by reference is fine here, since the calls all happen while the table is being
    // built.
    const auto entry_of = [&](std::string_view version) {
        std::string text = entry;
        text.replace(text.find("%s"), 2, version);
        return text;
    };
    const RefusedAdd cases[] = {
        {"no index.json",
         [](IndexTest& t) {
             std::filesystem::remove(t.at("index.json"));
             return t.acme_archive("1.0.0");
         },
         std::nullopt,
         "current directory is not an index as it doesn't have index.json file; make sure you run `bundra index init` "
         "in this directory before adding any packages",
         std::nullopt},
        {"invalid index.json",
         [](IndexTest& t) {
             // Cut off inside the array, so the file is not empty but cannot be parsed.
             write_file(t.root, "index.json", "{\"projects\": [");
             return t.acme_archive("1.0.0");
         },
         std::nullopt, "patching json `{index}/index.json` failed as the current contents are invalid",
         "either fix the JSON file to be valid"},
        {"index.json past the size limit",
         [](IndexTest& t) {
             // Padding with spaces keeps the JSON well formed, which leaves size as the sole
             // reason to refuse it. There are 15 characters before the padding and one after, so
             // the file is 16 bytes past the limit.
             write_file(t.root, "index.json", "{\"projects\": []" + std::string(model::project_file_limit(), ' ') + "}");
             return t.acme_archive("1.0.0");
         },
         std::nullopt,
         "failed to read file\n  `{index}/index.json`:\n  file is larger than the limit of " +
             std::to_string(model::project_file_limit()) + " bytes",
         std::nullopt},
        {"project inside a folder of the archive",
         [](IndexTest& t) {
             std::vector<operations_test::ZipMember> members = operations_test::stdlib_project().members();
             // Prefixing the names moves `.project.json` to `proj/.project.json`, which is how the
             // expected message comes to name `proj`.
             for (auto& member : members)
                 member.name = "proj/" + member.name;
             const std::string path = platform::fs::join(t.work.path(), "nested.kpar");
             operations_test::write_kpar(path, members);
             return path;
         },
         std::nullopt,
         "archive `{kpar}` does not contain a project at its root,\nthe project is at `proj` within the "
         "archive;\nproject must be at the root of the archive",
         "bundra clone '"},
        {"no meta file",
         [](IndexTest& t) {
             std::vector<operations_test::ZipMember> members = operations_test::stdlib_project().members();
             // Relies on members() putting the meta file second. With another order a different
             // file would be dropped and the expected message would not appear.
             members.erase(members.begin() + 1);
             const std::string path = platform::fs::join(t.work.path(), "no-meta.kpar");
             operations_test::write_kpar(path, members);
             return path;
         },
         "urn:x:data-types", ".meta.json file is missing from the KPAR `{kpar}`", std::nullopt},
        {"build metadata", [](IndexTest& t) { return t.acme_archive("1.2.3-rc.1+build.5"); }, std::nullopt,
         "Version 1.2.3-rc.1+build.5 is not allowed to have build metadata in (from .project.json in KPAR `{kpar}`)",
         "bundra info version --set 1.2.3-rc.1\nand then rebuild the KPAR"},
        {"neither a publisher nor an IRI", [](IndexTest& t) { return t.archive(std::nullopt, "My Lib", "1.0.0"); },
         std::nullopt,
         "project iri is unclear, either it must be provided, or .project.json needs to specify publisher (in which "
         "case the iri would be pkg:bundra/<publisher>/<name>)",
         "bundra info publisher --set <publisher>"},
        {"publisher with a dot", [](IndexTest& t) { return t.archive("acme.corp", "My Lib", "1.0.0"); }, std::nullopt,
         "invalid publisher `acme.corp` in .project.json of KPAR {kpar}",
         "publisher has to follow the following rules"},
        {"name of two letters", [](IndexTest& t) { return t.archive("Acme Corp", "ab", "1.0.0"); }, std::nullopt,
         "invalid name `ab` in .project.json of KPAR {kpar}", "name has to follow the following rules"},
        {"package URL with another name", plain, "pkg:bundra/acme-corp/other-lib",
         "pkg:bundra/acme-corp/other-lib specifies project name other-lib, which must be the same as normalized name "
         "my-lib from .project.json",
         "no need to specify the IRI"},
        {"package URL for a project without publisher",
         [](IndexTest& t) { return t.archive(std::nullopt, "My Lib", "1.0.0"); }, "pkg:bundra/acme-corp/my-lib",
         "IRI pkg:bundra/acme-corp/my-lib is of the form pkg:bundra/<publisher>/<name>, but that's only allowed for "
         "projects which specify publisher in .project.json",
         "bundra info publisher --set acme-corp\n"},
        {"package URL not in normal form", plain, "pkg:bundra/Acme-Corp/my-lib",
         "malformed `pkg:bundra` IRI `pkg:bundra/Acme-Corp/my-lib`", std::nullopt},
        {"unparsable listed version", with_versions("{\"versions\": [" + entry_of("1.0") + "]}"), std::nullopt,
         "`{index}/acme-corp/my-lib/versions.json` contains invalid semantic version 1.0", std::nullopt},
        {"version listed twice",
         with_versions("{\"versions\": [" + entry_of("0.1.0") + ", " + entry_of("0.1.0") + "]}"), std::nullopt,
         "file `{index}/acme-corp/my-lib/versions.json` contains duplicate version 0.1.0", std::nullopt},
    };
    for (const RefusedAdd& c : cases) {
        // Each case on a fresh index.
        std::filesystem::remove_all(root);
        // Here a failing ASSERT ends the whole test, since the remaining rows would have no index
        // to run on.
        ASSERT_TRUE(index_init(root).has_value());
        // The table is const, so the placeholders are filled in on a copy.
        RefusedAdd resolved = c;
        for (std::string* text : {&resolved.message}) {
            // Replaces every `{index}`, 7 characters long, searching from the start again each
            // time; this ends because the root path does not itself contain the placeholder.
            // `hint_part` is not processed, so a placeholder there would be searched for
            // literally.
            for (std::size_t at = text->find("{index}"); at != std::string::npos; at = text->find("{index}"))
                text->replace(at, 7, root);
        }
        expect_refused(resolved, root);
    }
}

TEST_F(RefusedAddTest, AMissingRootIsNamedAsGivenAndItsHintQuotesItForTheShell) {
    // The quote and the space make the path need shell quoting. Inside single quotes a quote has
    // to be closed, escaped and reopened, so `it's gone` becomes `it'\''s gone` in the hint, while
    // the message shows the path unchanged.
    const std::string missing = platform::fs::join(work.path(), "it's gone");
    expect_refused({"missing root", [](IndexTest& t) { return t.acme_archive("1.0.0"); }, std::nullopt,
                    fmt::format("index root directory `{}` not found", missing),
                    fmt::format("create a new index at `{}` with:\nbundra index init --index-root '{}/it'\\''s gone'",
                                missing, work.path())},
                   missing);
}

TEST_F(IndexTest, ListedVersionsAndRemovedProjectsTakeNoNewArchive) {
    const std::string v1 = acme_archive("1.0.0");
    add(v1);
    // The very same archive is refused as well: what counts is the version number, not whether the
    // bytes differ.
    const auto again = index_add(std::nullopt, v1, root);
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().message(), "pkg:bundra/acme-corp/my-lib version 1.0.0 already exists");

    // Yanking does not free the version number. The add still finds 1.0.0 and tells it apart from
    // a normal listed version by its own message.
    ASSERT_TRUE(index_yank(operations_test::kAcmeIri, "1.0.0", root).has_value());
    const auto yanked = index_add(std::nullopt, v1, root);
    ASSERT_FALSE(yanked.has_value());
    EXPECT_EQ(yanked.error().message(), "pkg:bundra/acme-corp/my-lib version 1.0.0 is yanked so it cannot be added "
                                        "again; yanked version can only stay yanked or be removed");
}

// A failed digest shows its own line and the read error as its cause.
TEST(IndexAddErrorText, ProjectDigestHoldsTheReadErrorAsItsCause) {
    // Kept in a variable so that the expected chain can be built from its message instead of
    // repeating that text here.
    const project::LocalKparError read(project::LocalKparError::MissingInfo{});
    const IndexAddError error(IndexAddError::ProjectDigest{platform::make_error<project::LocalKparError>(read)});
    // The error's own message leaves the cause out; only format_error_chain adds it, after `caused
    // by: `.
    EXPECT_EQ(error.message(), "failed to compute project digest");
    EXPECT_EQ(platform::format_error_chain(error),
              "failed to compute project digest  caused by: " + read.message() + "\n");
}

} // namespace
} // namespace bundra::operations
