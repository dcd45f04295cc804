/*
 * Checks two listings of source files: that of one project, and that of a solved set of
 * dependencies under a scope. The first test writes small projects into a temporary directory and
 * compares full paths, order included. The second runs over the standard library directories of
 * the shared release data with one project of its own between them, and turns the listed paths
 * back into project IRIs to see which projects a scope kept.
 */
#include "core/operations/sources/dependency_sources.hpp"
#include "core/operations/sources/list_project_sources.hpp"
#include "tests/support/release_files.hpp"

#include "tests/unit/core_project/project_test_support.hpp"

#include "platform/fs/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace bundra::operations {
namespace {

using platform::fs::join;
using project_test::write_file;

// An empty `meta` leaves `.meta.json` out altogether, which is how a case asks for a project
// without metadata. Returns `dir` so that the call can be nested where the project is opened.
std::string with_meta(const std::string& dir, std::string_view meta) {
    write_file(dir, ".project.json", R"({"name":"p","version":"1.0.0","usage":[]})");
    if (!meta.empty()) write_file(dir, ".meta.json", meta);
    return dir;
}

// Checksummed files, then indexed ones, each once; nothing without `.meta.json`; metadata that
// does not validate or a path leaving the project fails the listing.
TEST(ListProjectSources, ListsEachNamedFileOnceOrFails) {
    platform::fs::TempDir temp = platform::fs::TempDir::create().value();
    // Each case gets a directory named after it, so no case sees the metadata of another.
    const auto at = [&](std::string name, std::string_view meta) {
        return project::LocalSrcProject::at(with_meta(join(temp.path(), name), meta));
    };
    const std::string created = R"("created":"2024-01-01T00:00:00Z")";
    // A SHA256 digest is 64 hexadecimal digits, so this one has a valid form. The source files
    // themselves are never written: the listing has to work from the metadata alone.
    const std::string sum = R"({"value":")" + std::string(64, 'a') + R"(","algorithm":"SHA256"})";
    struct Case {
        std::string name;
        std::string meta;
        std::vector<std::string> files;
        // Empty where the listing must succeed; otherwise a piece of the expected error chain.
        std::string error;
    };
    // In the second case the checksums give `c.sysml` and `a.sysml`; the index then names
    // `a.sysml` three times, already listed, and adds `d.sysml`. The result is c, a, d, not index
    // order.
    const std::vector<Case> cases = {
        {"index only",
         R"({"index":{"A":"a.sysml","B":"sub/b.sysml"},)" + created + "}",
         {"a.sysml", "sub/b.sysml"},
         ""},
        {"named thrice and checksummed",
         R"({"index":{"A":"a.sysml","B":"a.sysml","C":"a.sysml","D":"d.sysml"},)" + created +
             R"(,"checksum":{"c.sysml":)" + sum + R"(,"a.sysml":)" + sum + "}}",
         {"c.sysml", "a.sysml", "d.sysml"},
         ""},
        {"no metadata", "", {}, ""},
        {"bad creation time",
         R"({"index":{"A":"a.sysml"},"created":"yesterday"})",
         {},
         "failed to parse `yesterday` as RFC3339 datetime: "},
        {"climbing path", R"({"index":{"A":"../a.sysml"},)" + created + "}", {}, "../a.sysml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto project = at(c.name, c.meta);
        auto listed = list_project_sources(project);
        if (!c.error.empty()) {
            ASSERT_FALSE(listed);
            // A substring is enough, since the chain goes on with details the case does not spell
            // out, such as what follows the colon after `yesterday`.
            EXPECT_TRUE(platform::format_error_chain(listed.error()).contains(c.error))
                << platform::format_error_chain(listed.error());
            continue;
        }
        ASSERT_TRUE(listed) << platform::format_error_chain(listed.error());
        // The listing answers paths joined to the project's directory, while the cases hold them
        // relative to it.
        std::vector<std::string> expected;
        for (const std::string& f : c.files)
            expected.push_back(join(project.project_path, f));
        EXPECT_EQ(*listed, expected);
    }
}

// Per scope over the published standard libraries and one project of the user's: the solve is
// given the standard libraries only to leave them out, and `Std` keeps them alone.
TEST(DependencySources, EachScopeKeepsItsProjects) {
    QUARVE_SKIP_WITHOUT_RELEASE_FILES();
    const std::string library = join(QUARVE_SHARED_DIR, "data/sysml-release/sysml.library");
    platform::fs::TempDir temp = platform::fs::TempDir::create().value();
    const std::string own = join(temp.path(), "own");
    write_file(own, ".project.json", R"({"name":"own","version":"1.0.0","usage":[]})");
    write_file(own, ".meta.json", R"({"index":{"Own":"own.sysml"},"created":"2024-01-01T00:00:00Z"})");
    // The user's project stands between the two libraries, so the expected lists also show that
    // the solve's order is kept and that `Std` takes out the middle one.
    const std::vector<DependencyProject> solved = {
        {"https://www.omg.org/spec/SysML/20250201/Systems-Library.kpar",
         project::LocalSrcProject::at(join(library, "Systems Library"))},
        {"urn:own", project::LocalSrcProject::at(own)},
        {"https://www.omg.org/spec/KerML/20250201/Semantic-Library.kpar",
         project::LocalSrcProject::at(join(library, "Kernel Libraries/Kernel Semantic Library"))},
    };
    // Lists the sources for a scope and reduces them to project IRIs. Only neighbouring repeats
    // are merged: if the files of two projects were interleaved, an IRI would come up twice and
    // the comparison would fail.
    const auto projects_of = [&](DependencyScope scope) {
        auto listed = list_dependency_sources(scope, solved);
        EXPECT_TRUE(listed) << platform::format_error_chain(listed.error());
        std::vector<std::string> dirs; // each project's directory once, in listing order
        // A lambda that returns a value cannot use ASSERT, so a failed listing is reported above
        // and then read as empty here.
        for (const std::string& path : listed.value_or(std::vector<std::string>{})) {
            // The added slash keeps a directory from matching a sibling whose name merely begins
            // the same way.
            const auto dir = std::ranges::find_if(
                solved, [&](const auto& d) { return path.starts_with(d.project.project_path + "/"); });
            EXPECT_NE(dir, solved.end()) << path;
            // EXPECT_NE does not stop the test, so the end iterator is ruled out again before it
            // is dereferenced.
            if (dir != solved.end() && (dirs.empty() || dirs.back() != dir->iri)) dirs.push_back(dir->iri);
        }
        return dirs;
    };
    const std::vector<std::string> all = {solved[0].iri, solved[1].iri, solved[2].iri};
    EXPECT_EQ(projects_of(DependencyScope::None), std::vector<std::string>{});
    // `Deps` lists whatever it is given, standard libraries included; they are left out earlier,
    // through the provided set checked below.
    EXPECT_EQ(projects_of(DependencyScope::Deps), all);
    EXPECT_EQ(projects_of(DependencyScope::DepsStd), all);
    EXPECT_EQ(projects_of(DependencyScope::Std), (std::vector<std::string>{solved[0].iri, solved[2].iri}));

    const auto systems = list_project_sources(solved[0].project).value();
    EXPECT_NE(std::ranges::find(systems, join(library, "Systems Library/Parts.sysml")), systems.end());

    EXPECT_TRUE(dependency_scope_provided(DependencyScope::Deps).contains(solved[0].iri));
    EXPECT_EQ(dependency_scope_provided(DependencyScope::Deps).size(), 10u);
    for (const auto scope : {DependencyScope::DepsStd, DependencyScope::Std})
        EXPECT_TRUE(dependency_scope_provided(scope).empty());
}

} // namespace
} // namespace bundra::operations
