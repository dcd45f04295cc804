/*
 * Runs `lock_local_project` on projects laid out in a temporary directory and compares the
 * resulting lock, its written text or the whole error chain. The fixture writes a working project,
 * a dependency directory and an archive, and `SetUp` can be called again to restore files that a
 * test has broken. A test passes the input project by reference next to a basis of resolver,
 * provided map and root directories. Success is checked down to the exact lockfile text, and
 * failures by both the kind of error and its message.
 */
#include "core/lock/lock_local_project.hpp"
#include "core/lock/lockfile_writer.hpp"
#include "core/model/project_checksum.hpp"
#include "core/model/project_iri.hpp"
#include "core/resolve/file_resolver.hpp"
#include "core/resolve/memory_resolver.hpp"
#include "platform/crypto/sha256.hpp"
#include "tests/unit/core_lock/lock_fixtures.hpp"
#include "tests/unit/core_project/project_test_support.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bundra::lock {
namespace {

using project_test::read_file;
using project_test::write_file;
using testing::kHeader;
using testing::lockfile_text;
using Provided = std::unordered_map<std::string, int>;
using E = model::LockProjectsError;

// The argument is pasted between the braces of `index`, so it must be comma-separated JSON members
// without a trailing comma. An empty argument gives `"index":{}`, which is still valid JSON.
std::string meta_json(const std::string& index_members) {
    return R"({"index":{)" + index_members + R"(},"created":"2024-01-01T00:00:00Z"})";
}

// Projects in real directories: the working project `app` uses `lib` by directory, and `lib`
// uses `base`, an archive beside them, by path.
class LockLocalProjectTest : public ::testing::Test {
protected:
    platform::fs::TempDir tmp = platform::fs::TempDir::create().value();
    // Resolved before the other paths are built from it, since members are initialised in order.
    // Links in the temporary path then can't make these paths differ from resolved ones in the
    // texts compared below.
    std::string root = platform::fs::fs_canonicalize(tmp.path()).value();
    std::string app = platform::fs::join(root, "app");
    std::string lib = platform::fs::join(root, "lib");
    std::string kpar = platform::fs::join(root, "dist/base.kpar");

    void SetUp() override {
        write_file(app, ".project.json",
                   R"({"name":"app","publisher":"acme","version":"0.1.0",)"
                   R"("usage":[{"dir":"../lib","publisher":"acme","name":"lib"}]})");
        write_file(app, ".meta.json", meta_json(R"("App":"app.sysml")"));
        write_file(app, "app.sysml", "package App;");
        // The archive path is relative to `lib`, not to `app`. The two directories are siblings,
        // so `../dist/base.kpar` names the same file from either, and the lock can show the same
        // text relative to the project root.
        write_file(lib, ".project.json",
                   R"({"name":"lib","publisher":"acme","version":"1.0.0",)"
                   R"("usage":[{"kparPath":"../dist/base.kpar","publisher":"acme","name":"base"}]})");
        // `B` is listed before `A` on purpose: the expected lockfile has `A` first, so the order
        // in this file must not carry over.
        write_file(lib, ".meta.json", meta_json(R"("B":"b.sysml","A":"a.sysml")"));
        write_file(lib, "a.sysml", "package A;");
        write_file(lib, "b.sysml", "package B;");
        // The directory has to be there before the archive is written. An existing directory is no
        // error here, which lets `SetUp` run a second time.
        std::filesystem::create_directories(platform::fs::join(root, "dist"));
        project_test::write_zip(kpar, {{".project.json", R"({"name":"base","publisher":"acme","version":"2.0.0"})"},
                                       {".meta.json", meta_json(R"("Base":"base.sysml")")},
                                       {"base.sysml", "package Base;"}});
    }

    // The `.` is the path recorded for the editable source. With the flag set, the entry gets a
    // second source that names the directory with its checksum.
    project::EditableProject editable_app(bool with_local_source = false) const {
        return project::EditableProject{project::LocalSrcProject::at(app), ".", with_local_source};
    }
    // Dependencies are recorded relative to `app`, which is why `root/lib` becomes `../lib` in the
    // lock.
    project::LockContext roots() const { return project::LockContext{std::nullopt, app}; }

    // Computed from the files as they are at the time of the call, so call it after the last
    // change to `dir`. The first `value()` unwraps the outcome, the second the checksum inside it.
    std::string checksum_of(const std::string& dir) const {
        return model::local_src_checksum_hex(model::LocalSrcProject{dir}).value().value();
    }
};

// The working project is entered straight from its files, in place; its usages are solved through
// the file resolver, each dependency recorded where it lies relative to the project root.
TEST_F(LockLocalProjectTest, LocksTheWorkingProjectAndItsDependencies) {
    // Kept in a named variable because `std::cref` stores just a reference, so the project must
    // outlive the call.
    const auto input = editable_app();
    auto locked = lock_local_project(LockInputProject{std::vector<std::string>{"urn:x:app"}, std::cref(input)},
                                     LockBasis{resolve::FileResolver{}, Provided{}, roots()});
    ASSERT_TRUE(locked.has_value()) << platform::format_error_chain(locked.error());
    ASSERT_EQ(locked->lock.projects.size(), 3u);
    EXPECT_EQ(locked->lock.projects.front().name, "app");
    // Adds up both dependencies, so it holds whichever comes first: `A` and `B` from `lib` and
    // `Base` from the archive make 3.
    EXPECT_EQ(locked->lock.projects[1].exports.size() + locked->lock.projects[2].exports.size(), 3u);
    // The solution holds `lib` and `base`; the working project is in the lock but isn't solved
    // for.
    EXPECT_EQ(locked->solved.size(), 2u);
    // The dependencies are identified by IRIs derived from publisher and name, and the same IRI
    // appears as the usage of the project that needs them.
    const std::string lib_iri = model::project_iri_from_publisher_name("acme", "lib");
    const std::string base_iri = model::project_iri_from_publisher_name("acme", "base");
    // The text has `app` first and then `base` before `lib`, although `lib` is the one reached
    // first. Size and digest are taken from the archive on disk, so the expectation doesn't depend
    // on the exact bytes the zip writer produces.
    EXPECT_EQ(lockfile_text(locked->lock), kHeader + R"(
[[project]]
publisher = "acme"
name = "app"
version = "0.1.0"
exports = [
    "App",
]
identifiers = [
    "urn:x:app",
]
usages = [
    ")" + lib_iri + R"(",
]
sources = [
    { editable = "." },
]

[[project]]
publisher = "acme"
name = "base"
version = "2.0.0"
exports = [
    "Base",
]
identifiers = [
    ")" + base_iri + R"(",
]
sources = [
    { kpar_path = "../dist/base.kpar", kpar_size = )" +
                                               std::to_string(read_file(kpar).size()) + R"(, kpar_digest = ")" +
                                               platform::crypto::sha256_hex(read_file(kpar)) + R"(" },
]

[[project]]
publisher = "acme"
name = "lib"
version = "1.0.0"
exports = [
    "A",
    "B",
]
identifiers = [
    ")" + lib_iri + R"(",
]
usages = [
    ")" + base_iri + R"(",
]
sources = [
    { src_path = "../lib", checksum = ")" + checksum_of(lib) +
                                               R"(" },
]
)");
}

// A marked editable project names its own directory too; a local project names only that. Without
// identifiers the entry has none.
TEST_F(LockLocalProjectTest, RecordsTheInputProjectsSourcesByKind) {
    // Both cases lock the same unchanged directory, so one checksum serves for each.
    const std::string own = checksum_of(app);
    const auto marked = editable_app(true);
    const project::LocalProject local(project::LocalProject::LocalSrc{project::LocalSrcProject::at(app)});
    const std::vector<std::pair<LockInputProject, std::vector<Source>>> cases = {
        {{std::nullopt, std::cref(marked)}, {Source{Source::Editable{"."}}, Source{Source::LocalSrc{".", own}}}},
        {{std::nullopt, std::cref(local)}, {Source{Source::LocalSrc{".", own}}}},
    };
    for (const auto& [input, sources] : cases) {
        auto locked = lock_local_project(input, LockBasis{resolve::FileResolver{}, Provided{}, roots()});
        ASSERT_TRUE(locked.has_value()) << platform::format_error_chain(locked.error());
        // The working project comes first even though its dependencies are locked too, so
        // `front()` is the entry to check.
        const Project& entry = locked->lock.projects.front();
        EXPECT_EQ(entry.name, "app");
        EXPECT_EQ(entry.sources, sources);
        EXPECT_TRUE(entry.identifiers.empty());
    }
}

// An empty resolver and a default context are enough, because without an input there is nothing to
// look up. The result equals a fresh lock, not an error.
TEST(LockLocalProject, WithoutAnInputProjectTheLockIsEmpty) {
    auto locked = lock_local_project(
        std::nullopt, LockBasis{resolve::MemoryResolver<project::MemoryProject>{}, Provided{}, project::LockContext{}});
    ASSERT_TRUE(locked.has_value());
    EXPECT_EQ(locked->lock, new_lock());
    EXPECT_TRUE(locked->solved.empty());
}

// One broken working project: the files it has, the identifiers passed with it, and the message
// expected.
struct FailureCase {
    const char* name;
    std::optional<std::string> info; // none: no `.project.json`
    std::optional<std::string> meta; // none: no `.meta.json`
    // None and an empty list are separate inputs, but both leave a project without information
    // unnamed in the message.
    std::optional<std::vector<std::string>> identifiers;
    std::string text; // the whole chain
};

// What is wrong with the working project, in the order it is looked at, and how it is named.
TEST_F(LockLocalProjectTest, RefusesAnIncompleteOrInvalidWorkingProject) {
    const std::string demo = R"({"name":"demo","version":"1.2.0"})";
    // Readable JSON with a constraint that doesn't parse, so the failure comes from validating the
    // usage and not from reading the file.
    const std::string bad_usage = R"({"name":"demo","version":"1.2.0","usage":[{"resource":"urn:x:a",)"
                                  R"("versionConstraint":"not a constraint"}]})";
    const std::string index = meta_json("");
    // The rows pin down the order of the checks. The third lacks both files and reports the
    // information, so that comes before metadata. The fifth has a bad usage and no metadata and
    // reports the usage. In the first row, two identifiers are given and the message names the
    // first.
    const std::vector<FailureCase> cases = {
        {"no information, named", std::nullopt, index, std::vector<std::string>{"urn:x:demo", "urn:x:other"},
         "incomplete project `urn:x:demo`: missing info"},
        {"no information, no identifiers", std::nullopt, index, std::nullopt,
         "incomplete project <unknown input project>: missing info"},
        {"no information, empty identifiers", std::nullopt, std::nullopt, std::vector<std::string>{},
         "incomplete project <unknown input project>: missing info"},
        {"no metadata", demo, std::nullopt, std::nullopt, "incomplete project `demo` 1.2.0: missing meta"},
        {"an invalid usage before missing metadata", bad_usage, std::nullopt, std::nullopt,
         "project ``demo` 1.2.0` has invalid metadata  caused by: failed to parse version constraint `not a "
         "constraint` of usage\n`urn:x:a` as a Semantic Version constraint\n  caused by: unexpected character 'n' "
         "while parsing major version number\n"},
        {"a version that is not semantic", R"({"name":"demo","version":"1.0"})", index, std::nullopt,
         "project ``demo` 1.0` has invalid metadata  caused by: project has an invalid Semantic Version `1.0`\n"
         "  caused by: unexpected end of input while parsing minor version number\n"},
    };
    for (const auto& c : cases) {
        // The position in the list names the directory: the first case gets `case-0`. This needs
        // `c` to be a reference into `cases`. Separate directories keep a file of one case from
        // filling the gap that the next one tests.
        const std::string dir = platform::fs::join(root, std::string("case-") + std::to_string(&c - cases.data()));
        // Needed for the case that has neither file, where nothing else would create the
        // directory.
        std::filesystem::create_directories(dir);
        if (c.info) write_file(dir, ".project.json", *c.info);
        if (c.meta) write_file(dir, ".meta.json", *c.meta);
        const project::EditableProject input{project::LocalSrcProject::at(dir), ".", false};
        auto locked =
            lock_local_project(LockInputProject{c.identifiers, std::cref(input)},
                               LockBasis{resolve::FileResolver{}, Provided{}, project::LockContext{std::nullopt, dir}});
        ASSERT_FALSE(locked.has_value()) << c.name;
        // Incomplete or invalid content counts as a lock error, even though the fault lies in the
        // input project itself. Files that can't be parsed are a different kind, tested below.
        EXPECT_TRUE(std::holds_alternative<E::LockError>(locked.error().variant())) << c.name;
        EXPECT_EQ(platform::format_error_chain(locked.error()), c.text) << c.name;
    }
}

// Files that cannot be read are the project's own failure, shown as it is.
TEST_F(LockLocalProjectTest, ReportsUnreadableFilesAsTheInputProjectsFailure) {
    // Both texts are JSON cut off before its closing brace, so parsing fails before the content
    // can be judged.
    const std::vector<std::pair<const char*, std::string>> broken = {
        {".project.json", R"({"name":"demo")"},
        {".meta.json", R"({"index":)"},
    };
    for (const auto& [file, text] : broken) {
        write_file(app, file, text);
        const auto input = editable_app();
        // Reading the project directly gives the failure to compare with, so the test demands the
        // same chain without fixing the parser's wording.
        const auto expected = input.project.read_project();
        ASSERT_FALSE(expected.has_value()) << file;
        auto locked = lock_local_project(LockInputProject{std::nullopt, std::cref(input)},
                                         LockBasis{resolve::FileResolver{}, Provided{}, roots()});
        ASSERT_FALSE(locked.has_value()) << file;
        EXPECT_TRUE(std::holds_alternative<E::InputProjectError>(locked.error().variant())) << file;
        EXPECT_EQ(platform::format_error_chain(locked.error()), platform::format_error_chain(expected.error())) << file;
        // Writes the intact files again. Otherwise the second round would still find the broken
        // `.project.json` and wouldn't test `.meta.json` alone.
        SetUp();
    }
}

// A dependency's failures pass through the lock computation unchanged.
TEST_F(LockLocalProjectTest, ReportsDependencyFailuresAsLockErrors) {
    const std::string lib_iri = model::project_iri_from_publisher_name("acme", "lib");
    const auto input = editable_app();
    // Makes a new resolver for each call, so each attempt below sees `lib` as the step before it
    // left the directory. The steps damage `lib` further and further, and their order matters.
    const auto lock_with = [&] {
        return lock_local_project(LockInputProject{std::nullopt, std::cref(input)},
                                  LockBasis{resolve::FileResolver{}, Provided{}, roots()});
    };

    // A checksum entry whose file is gone cannot be listed as a source.
    write_file(lib, ".meta.json",
               R"({"index":{},"created":"2024-01-01T00:00:00Z",)"
               R"("checksum":{"gone.sysml":{"value":"00","algorithm":"MD5"}}})");
    auto unlisted = lock_with();
    ASSERT_FALSE(unlisted.has_value());
    EXPECT_EQ(platform::format_error_chain(unlisted.error()),
              "failed to open file\n  `" + lib + "/gone.sysml`:\n  No such file or directory (os error 2)");
    // The lock error holds its cause through a base type. Casting to a reference throws if the
    // cause is of another type, so the test can't go on with a wrong one.
    const auto& held = dynamic_cast<const ComputeLockError&>(*std::get<E::LockError>(unlisted.error().variant()).error);
    EXPECT_TRUE(std::holds_alternative<ComputeLockError::DependencyProject>(held.variant()));

    // This also takes away the bad checksum entry, so what is left to report is the missing
    // metadata. The message names the dependency by its IRI, not by name and version as for the
    // working project.
    std::filesystem::remove(platform::fs::join(lib, ".meta.json"));
    auto incomplete = lock_with();
    ASSERT_FALSE(incomplete.has_value());
    EXPECT_EQ(platform::format_error_chain(incomplete.error()), "incomplete project " + lib_iri + ": missing meta");

    // The solver's failure text, unchanged.
    std::filesystem::remove_all(lib);
    // With the directory gone, the failure comes from solving, before there is a project whose
    // sources could be listed. The path in the message is `app` joined with the usage's `../lib`,
    // not shortened.
    auto unsolved = lock_with();
    ASSERT_FALSE(unsolved.has_value());
    EXPECT_EQ(platform::format_error_chain(unsolved.error()),
              "failed to retrieve project(s): project `acme/lib` from `" + app + "/../lib` not found: path `" + app +
                  "/../lib` does not exist");
}

} // namespace
} // namespace bundra::lock
