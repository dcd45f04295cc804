/*
 * Runs installs against real directories and looks at the result in three places: the files under
 * `lib`, the text of `env.toml` and the manifest in memory. Sources are built under `work` and go
 * through `env_install_project` into an `EnvDir`; refusals and failures are checked by comparing
 * the state before and after. One test calls `env_put_project` directly to see the project it
 * returns. The last two go down to `hold_env_lib_dir` and `place_copy_in_lib`, where a held `lib`
 * meets rival placements and a swapped name.
 */
#include "core/env/env_install.hpp"
#include "core/env/env_lib_placement.hpp"

#include "tests/unit/core_env/install_test_support.hpp"

#include "core/project/local_kpar_project.hpp"
#include "core/project/local_src_project.hpp"
#include "platform/iri/iri.hpp"

#include <gtest/gtest.h>

#include <barrier>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace bundra::env {
namespace {

using namespace install_test;
using platform::fs::join;
using testing::env_entry;
using testing::EnvDir;

// A new fixture is built for each test, so `work` starts empty. It lies apart from the directory
// of an `EnvDir`, which is why a link into `work` counts as leading outside the project.
class EnvInstallTest : public ::testing::Test {
protected:
    platform::fs::TempDir work = platform::fs::TempDir::create().value();

    // The same name means the same directory, so a second call writes over the first source. Pass
    // another name where two sources must exist side by side.
    std::string demo(std::string_view version, std::string_view source, std::string_view name = "demo") {
        return write_demo(join(work.path(), std::string(name)), version, source);
    }
};

// Each install copies into a directory of its own under `lib` (made on first use) and appends
// one entry with the IRI as its only identifier and the checksum under its kind's key; the
// in-memory manifest and the file agree byte for byte.
TEST_F(EnvInstallTest, InstallsADirectoryAndAnArchiveAsNewEntries) {
    EnvDir dir;
    LocalDirectoryEnvironment env = dir.open();
    testing::LogCapture log;
    project_test::ScopedTmpdir tmpdir; // counts what the installs leave behind

    auto first = env_install_project({std::string(demo_iri), "1.0.0", src_checksum("c1"), false, false},
                                     project::LocalSrcProject::at(demo("1.0.0", "A1")), env);
    ASSERT_TRUE(first) << chain_of(first);

    // This source differs from the demo one on purpose: it has no publisher, it has usages, and
    // its `README.md` is not listed in the index of `.meta.json`.
    const std::string base = join(work.path(), "base");
    write_file(
        base, ".project.json",
        R"({"name":"base","version":"2.0.0","usage":[{"resource":"pkg:bundra/acme/demo"},{"resource":"urn:x"}]})");
    write_file(base, ".meta.json", R"({"index":{"B":"b.sysml"},"created":"2024-01-01T00:00:00Z"})");
    write_file(base, "b.sysml", "package B;\n");
    write_file(base, "README.md", "# base\n");
    const std::string archive = zip_dir(base, join(work.path(), "base.kpar"));
    auto second = env_install_project({"urn:kpar:base", "2.0.0", kpar_checksum("c2"), false, false},
                                      project::LocalKparProject(archive), env);
    ASSERT_TRUE(second) << chain_of(second);

    EXPECT_EQ(tree_of(dir.path("lib/acme-demo_1.0.0")), demo_tree("1.0.0", "A1"));
    // The directory name comes from the IRI and the version: `urn:kpar:base` at 2.0.0 gives
    // `kpar.base_2.0.0`, and `pkg:bundra/acme/demo` at 1.0.0 gives `acme-demo_1.0.0`.
    EXPECT_EQ(read_file(dir.path("lib/kpar.base_2.0.0/b.sysml")), "package B;\n");
    // Files of an archive are copied even when the index does not name them.
    EXPECT_EQ(read_file(dir.path("lib/kpar.base_2.0.0/README.md")), "# base\n");
    // Empty fields are left out of the text: the first entry has no `usages` key and the second no
    // `publisher` key.
    EXPECT_EQ(dir.manifest_text(), manifest_header + "\n[[project]]\n"
                                                     "publisher = \"acme\"\n"
                                                     "name = \"demo\"\n"
                                                     "version = \"1.0.0\"\n"
                                                     "path = \"lib/acme-demo_1.0.0\"\n"
                                                     "identifiers = [\n"
                                                     "    \"pkg:bundra/acme/demo\",\n"
                                                     "]\n"
                                                     "src_cksum = \"c1\"\n"
                                                     "\n[[project]]\n"
                                                     "name = \"base\"\n"
                                                     "version = \"2.0.0\"\n"
                                                     "path = \"lib/kpar.base_2.0.0\"\n"
                                                     "identifiers = [\n"
                                                     "    \"urn:kpar:base\",\n"
                                                     "]\n"
                                                     "usages = [\n"
                                                     "    \"pkg:bundra/acme/demo\",\n"
                                                     "    \"urn:x\",\n"
                                                     "]\n"
                                                     "kpar_cksum = \"c2\"\n");
    // Opening again parses the file just written, so this also covers the way from memory to disk
    // and back.
    EXPECT_EQ(dir.open().manifest, env.manifest);
    EXPECT_EQ(info_lines(log),
              (std::vector<std::string>{install_line(demo_iri, "1.0.0"), install_line("urn:kpar:base", "2.0.0")}));
    EXPECT_EQ(tmpdir.leftovers(), 0u);
}

// What is installed already and the two flags decide whether an install goes ahead, and
// whether it replaces an entry in place or adds one. An IRI that entries carry only as a
// further identifier does not count as installed.
TEST_F(EnvInstallTest, AdmissionByWhatIsInstalledAndTheFlags) {
    const std::string iri(demo_iri);
    // Installed entries all lie at `lib/installed`, a name that an install would not choose
    // itself. The path alone then tells a replaced entry from an added one.
    const auto installed = [&](std::string version, std::vector<std::string> ids) {
        return env_entry("demo", std::move(version), "lib/installed", std::move(ids));
    };
    const std::string already = "project with IRI `pkg:bundra/acme/demo` is already installed";
    const std::string same_version = "project with IRI `pkg:bundra/acme/demo` already has version `1.0.0` installed";
    const std::string other_version = "unknown version of project with IRI `pkg:bundra/acme/demo` is already installed";
    struct Case {
        std::string name;
        std::vector<EnvProject> entries;
        bool allow_overwrite;
        bool allow_multiple;
        std::string outcome; // "replaced", "added" or the refusal
    };
    // For the same version only overwriting helps, and allowing multiple versions merely changes
    // the wording of the refusal. For another version only allowing multiple helps. In the last
    // two rows the IRI is not the entry's first identifier, so the install is admitted without
    // flags; the entry is still found by that identifier afterwards, and is replaced when its
    // version is also 1.0.0.
    const std::vector<Case> cases = {
        {"not installed", {}, false, false, "added"},
        {"same version, no flag", {installed("1.0.0", {iri})}, false, false, already},
        {"same version, multiple", {installed("1.0.0", {iri})}, false, true, same_version},
        {"same version, overwrite", {installed("1.0.0", {iri})}, true, false, "replaced"},
        {"same version, both", {installed("1.0.0", {iri})}, true, true, "replaced"},
        {"other version, no flag", {installed("2.0.0", {iri})}, false, false, already},
        {"other version, overwrite", {installed("2.0.0", {iri})}, true, false, other_version},
        {"other version, multiple", {installed("2.0.0", {iri})}, false, true, "added"},
        {"other version, both", {installed("2.0.0", {iri})}, true, true, "added"},
        {"second identifier, same version", {installed("1.0.0", {"urn:other", iri})}, false, false, "replaced"},
        {"second identifier, other version", {installed("2.0.0", {"urn:other", iri})}, false, false, "added"},
    };
    const std::string project_dir = demo("1.0.0", "new");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnvDir dir(c.entries);
        LocalDirectoryEnvironment env = dir.open();
        const std::string before = dir.manifest_text();
        testing::LogCapture log;
        auto result = env_install_project({iri, "1.0.0", std::nullopt, c.allow_overwrite, c.allow_multiple},
                                          project::LocalSrcProject::at(project_dir), env);
        if (c.outcome != "replaced" && c.outcome != "added") {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().message(), c.outcome);
            // A refusal comes before any change, so the file, the entries in memory and the log
            // must all look as if nothing had been tried.
            EXPECT_EQ(dir.manifest_text(), before);
            EXPECT_EQ(env.manifest.project, c.entries);
            EXPECT_TRUE(info_lines(log).empty());
            continue;
        }
        ASSERT_TRUE(result) << chain_of(result);
        EXPECT_EQ(info_lines(log), std::vector<std::string>{install_line(iri, "1.0.0")});
        const auto& entries = env.manifest.project;
        if (c.outcome == "replaced") {
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].path, "lib/installed");
            // The IRI of the install does not become the only identifier: an entry with
            // `urn:other` and the IRI keeps both, in that order.
            EXPECT_EQ(entries[0].identifiers, c.entries[0].identifiers);
            EXPECT_EQ(tree_of(dir.path("lib/installed")), demo_tree("1.0.0", "new"));
        } else {
            ASSERT_EQ(entries.size(), c.entries.size() + 1);
            // New entries go to the end, after those already there.
            EXPECT_EQ(entries.back().path, "lib/acme-demo_1.0.0");
            EXPECT_EQ(entries.back().identifiers, std::vector<std::string>{iri});
            EXPECT_EQ(tree_of(dir.path("lib/acme-demo_1.0.0")), demo_tree("1.0.0", "new"));
        }
        EXPECT_EQ(dir.manifest_text(), write_env_toml(env.manifest));
    }
}

// Replacing keeps the entry's place, path and identifiers and refreshes the rest from the new
// `.project.json`, the version included; the old copy goes as a whole.
TEST_F(EnvInstallTest, ReplacingRefreshesTheEntryInPlace) {
    // The fields to be refreshed hold values that the new project does not have, so one that was
    // left behind would show. The IRI stands second to show that a replacement looks at further
    // identifiers too.
    EnvProject old = env_entry("old", "1.0.0", "lib/demo-dir", {"urn:other", std::string(demo_iri)});
    old.publisher = "someone";
    old.usages = {"urn:old"};
    old.checksum = src_checksum("old");
    // The neighbours on both sides show that the entry keeps its place in the list.
    EnvDir dir({env_entry("A", "1", "lib/a", {"urn:a"}), old, env_entry("B", "1", "lib/b", {"urn:b"})});
    testing::write_file(dir.path("lib/demo-dir"), "stale/only-in-old.txt", "old");
    LocalDirectoryEnvironment env = dir.open();
    project_test::ScopedTmpdir tmpdir;

    const std::string project_dir = join(work.path(), "next");
    write_demo(project_dir, "1.0.1", "next",
               R"([{"resource":"urn:kpar:base"},{"kparPath":"w.kpar","publisher":"acme","name":"widgets"}])");
    // The request says 1.0.0 and the project's own file 1.0.1. The requested version finds the
    // entry to replace, and the stated one is what gets recorded.
    auto put =
        env_put_project(env, {demo_iri, "1.0.0", kpar_checksum("new")}, project::LocalSrcProject::at(project_dir));
    ASSERT_TRUE(put) << chain_of(put);
    EXPECT_EQ(put->project_path, dir.path("lib/demo-dir"));
    // The returned project points at the copy in the environment, not at the source, and has no
    // nominal path.
    EXPECT_EQ(put->nominal_path, std::nullopt);

    EnvProject refreshed = old;
    refreshed.publisher = "acme";
    refreshed.name = "demo";
    refreshed.version = "1.0.1";
    refreshed.usages = {"urn:kpar:base", "pkg:bundra/acme/widgets"};
    refreshed.checksum = kpar_checksum("new");
    ASSERT_EQ(env.manifest.project.size(), 3u);
    // Comparing the TOML text of manifests with one entry covers the fields that reach the file,
    // and a mismatch prints in readable form.
    EXPECT_EQ(write_env_toml(EnvManifest{"0.1", {env.manifest.project[1]}}),
              write_env_toml(EnvManifest{"0.1", {refreshed}}));
    EXPECT_EQ(env.manifest.project[0].name, "A");
    EXPECT_EQ(env.manifest.project[2].name, "B");
    EXPECT_EQ(dir.manifest_text(), write_env_toml(env.manifest));
    const auto files = tree_of(dir.path("lib/demo-dir"));
    // Neither the extra file nor the `a.sysml` that `EnvDir` wrote may survive, which proves that
    // the directory was exchanged and not written over.
    EXPECT_EQ(files.count("stale/only-in-old.txt") + files.count("a.sysml"), 0u);
    EXPECT_EQ(files.at("src/a.sysml"), "next");
    EXPECT_EQ(tmpdir.leftovers(), 0u);
}

// An added copy whose `.project.json` states the version of an entry that already carries the
// IRI joins that entry; its new directory stays without one.
TEST_F(EnvInstallTest, AnAddedCopyOfAnInstalledStatedVersionJoinsThatEntry) {
    const EnvProject stated = env_entry("demo", "1.0.1", "lib/stated", {std::string(demo_iri)});
    EnvDir dir({stated});
    LocalDirectoryEnvironment env = dir.open();
    // No entry has the requested 1.0.0, so the copy gets a new directory named after that version.
    // Its `.project.json` then states 1.0.1, which together with the shared IRI matches the
    // existing entry. The flag for multiple versions is needed to get this far, as the IRI is
    // already installed.
    auto result = env_install_project({std::string(demo_iri), "1.0.0", std::nullopt, true, true},
                                      project::LocalSrcProject::at(demo("1.0.1", "x")), env);
    ASSERT_TRUE(result) << chain_of(result);
    EXPECT_EQ(env.manifest.project, std::vector<EnvProject>{stated});
    EXPECT_EQ(tree_of(dir.path("lib/acme-demo_1.0.0")), demo_tree("1.0.1", "x"));
}

// A failing install changes nothing that was installed: neither the previous copy, nor the
// manifest in memory or on disk; and it leaves no temporary directory.
TEST_F(EnvInstallTest, AFailureLeavesThePreviousCopyAndTheManifest) {
    EnvDir dir;
    LocalDirectoryEnvironment env = dir.open();
    // This install succeeds and supplies the copy and the manifest that the failing ones must
    // leave alone.
    ASSERT_TRUE(env_install_project({std::string(demo_iri), "1.0.0", src_checksum("c1"), false, false},
                                    project::LocalSrcProject::at(demo("1.0.0", "v1")), env));
    const std::string manifest_before = dir.manifest_text();
    const EnvManifest memory_before = env.manifest;
    const auto tree_before = tree_of(dir.path("lib"));

    const std::string missing_source = demo("1.0.0", "v2", "missing-source");
    // The index names `src/zz.sysml`, which does not exist, next to `src/a.sysml`, which does, so
    // the failure comes only once the copy reads its sources.
    write_file(missing_source, ".meta.json",
               R"({"index":{"A":"src/a.sysml","Z":"src/zz.sysml"},"created":"2024-01-01T00:00:00Z"})");
    const std::string no_meta = demo("1.0.0", "v2", "no-meta");
    std::filesystem::remove(join(no_meta, ".meta.json"));
    const std::string bad_iri = "no scheme";

    // The expected text is built from the same error type, so the system's wording for the error
    // number need not be spelled out.
    const std::string open_failure =
        platform::fs::FsIoError(platform::fs::FsIoError::Kind::OpenFile, join(missing_source, "src/zz.sysml"),
                                platform::IoError::from_errno(ENOENT))
            .message();
    struct Case {
        std::string name;
        std::string iri;
        std::string project_dir;
        std::string message;
    };
    project_test::ScopedTmpdir tmpdir;
    const std::vector<Case> cases = {
        {"a source missing half-way", std::string(demo_iri), missing_source,
         "project installation error: project read error: " + open_failure},
        {"no .meta.json", std::string(demo_iri), no_meta,
         "project installation error: incomplete project: missing `.meta.json`"},
        {"an IRI that does not parse", bad_iri, demo("1.0.0", "v2", "fine"),
         "project installation error: failed to parse `no scheme` as IRI: " +
             platform::iri::Iri::parse(bad_iri).error().message()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both flags are set so that the installed version does not cause a refusal and the
        // failure comes from the row's own reason.
        auto result = env_install_project({c.iri, "1.0.0", src_checksum("c2"), true, true},
                                          project::LocalSrcProject::at(c.project_dir), env);
        ASSERT_FALSE(result);
        EXPECT_EQ(platform::format_error_chain(result.error()), c.message);
        EXPECT_EQ(dir.manifest_text(), manifest_before);
        EXPECT_EQ(env.manifest, memory_before);
        EXPECT_EQ(tree_of(dir.path("lib")), tree_before);
        EXPECT_EQ(tmpdir.leftovers(), 0u);
    }
}

// `env.toml` is written last: when that fails, the install reports it and the copy stays in
// its new place.
TEST_F(EnvInstallTest, AFailedManifestWriteIsReportedAfterTheMove) {
    EnvDir dir;
    LocalDirectoryEnvironment env = dir.open();
    // A directory in place of `env.toml` makes the final write fail with `EISDIR`. The environment
    // has to be opened before this, while the file can still be read.
    std::filesystem::remove(dir.path("env.toml"));
    write_file(dir.path("env.toml"), "blocker", "");
    auto result = env_install_project({std::string(demo_iri), "1.0.0", std::nullopt, false, false},
                                      project::LocalSrcProject::at(demo("1.0.0", "x")), env);
    ASSERT_FALSE(result);
    EXPECT_EQ(platform::format_error_chain(result.error()),
              "project installation error: " + platform::fs::FsIoError(platform::fs::FsIoError::Kind::WriteFile,
                                                                       dir.path("env.toml"),
                                                                       platform::IoError::from_errno(EISDIR))
                                                   .message());
    EXPECT_EQ(tree_of(dir.path("lib/acme-demo_1.0.0")), demo_tree("1.0.0", "x"));
    // The two are `lib` and the directory that stands in for `env.toml`.
    EXPECT_EQ(project_test::entry_count(dir.root()), 2u); // no temporary file beside `env.toml`
}

// An IRI that does not parse fails before `lib` is made.
TEST_F(EnvInstallTest, AnUnparsableIriMakesNoLibDirectory) {
    EnvDir dir;
    LocalDirectoryEnvironment env = dir.open();
    auto result = env_install_project({"no scheme", "1.0.0", std::nullopt, false, false},
                                      project::LocalSrcProject::at(demo("1.0.0", "x")), env);
    ASSERT_FALSE(result);
    // The parse failure sits two levels down, inside the put error that the install error holds.
    // `std::get` throws if the outer error is of another kind, which fails the test as well.
    EXPECT_TRUE(std::holds_alternative<EnvPutError::IriParse>(
        std::get<model::InstallError::Installation>(result.error().variant()).error.variant()));
    // An `EnvDir` without entries has no `lib`, so one found here could only come from the
    // install.
    EXPECT_FALSE(testing::exists(dir.path("lib")));
}

// Entries whose directory is not the environment's own copy are never installed over, even with
// both flags: the user's project directories, and paths that name `lib` or pass a link.
TEST_F(EnvInstallTest, RefusesToReplaceAnEntryThatIsNotItsOwnCopy) {
    const std::string iri(demo_iri);
    struct Case {
        std::string name;
        EnvProject entry;
        std::string reason;
    };
    // The path starts at `.bundra`, so `../mine` is the user's directory beside it.
    EnvProject editable = env_entry("demo", "1.0.0", "../mine", {iri});
    editable.editable = true;
    EnvProject workspace = env_entry("demo", "1.0.0", "lib/ws", {iri});
    workspace.workspace = true;
    // `lib/link` leads to the directory that holds `.bundra`, so `lib/link/mine` is the user's
    // `mine` although the path starts with `lib`. Replacing any of these entries would remove
    // files that the environment did not put there.
    const std::vector<Case> cases = {
        {"editable", editable, "the entry is an editable project"},
        {"workspace", workspace, "the entry is a workspace project"},
        {"lib itself", env_entry("demo", "1.0.0", "lib", {iri}),
         "the entry's path names the environment's `lib` directory"},
        {"through a link", env_entry("demo", "1.0.0", "lib/link/mine", {iri}),
         "the entry's path passes through a symbolic link"},
    };
    const std::string project_dir = demo("1.0.0", "x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The environment starts without the entry because `EnvDir` would write a file of its own
        // into the directory of a non-editable entry. Directories and link are laid out first, and
        // `write_manifest` names the entry afterwards.
        EnvDir dir;
        const std::string mine = join(dir.base(), "mine");
        write_file(mine, "keep.txt", "mine");
        write_file(dir.path("lib/ws"), "keep.txt", "mine");
        std::filesystem::create_directory_symlink(dir.base(), dir.path("lib/link"));
        write_manifest(dir, {c.entry});
        const std::string manifest_before = dir.manifest_text();
        const auto lib_before = tree_of(dir.path("lib"));
        LocalDirectoryEnvironment env = dir.open();

        // With both flags set the installed version is no obstacle, so the refusal can only come
        // from the kind of entry.
        auto result = env_install_project({iri, "1.0.0", std::nullopt, true, true},
                                          project::LocalSrcProject::at(project_dir), env);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(),
                  "project installation error: refusing to replace the entry of `pkg:bundra/acme/demo` version "
                  "`1.0.0` at `" +
                      c.entry.path + "`: " + c.reason);
        EXPECT_EQ(dir.manifest_text(), manifest_before);
        EXPECT_EQ(tree_of(dir.path("lib")), lib_before);
        EXPECT_EQ(read_file(join(mine, "keep.txt")), "mine");
    }
}

// The environment's `lib` may be a link only where it stays in the project: one leading
// outside is refused naming the link and where it leads, before anything is written there.
TEST_F(EnvInstallTest, WritesThroughALibLinkOnlyInsideTheProject) {
    const std::string project_dir = demo("1.0.0", "x");
    struct Case {
        std::string name;
        bool inside;
    };
    for (const Case& c : {Case{"outside", false}, Case{"inside", true}}) {
        SCOPED_TRACE(c.name);
        EnvDir dir;
        // The project is the directory that holds `.bundra`, so `kept/lib` beside it is inside,
        // while `work` is a separate temporary directory and outside.
        const std::string target = c.inside ? join(dir.base(), "kept/lib") : join(work.path(), "home/.vim/start");
        std::filesystem::create_directories(target);
        // The link takes the place of `lib` itself, which does not exist yet because the `EnvDir`
        // has no entries.
        std::filesystem::create_directory_symlink(target, dir.path("lib"));
        const std::string manifest_before = dir.manifest_text();
        LocalDirectoryEnvironment env = dir.open();

        auto result = env_install_project({std::string(demo_iri), "1.0.0", std::nullopt, true, true},
                                          project::LocalSrcProject::at(project_dir), env);
        if (c.inside) {
            ASSERT_TRUE(result) << chain_of(result);
            EXPECT_EQ(tree_of(join(target, "acme-demo_1.0.0")), demo_tree("1.0.0", "x"));
            continue;
        }
        ASSERT_FALSE(result);
        EXPECT_EQ(chain_of(result), "project installation error: failed to write file\n  `" + dir.path("lib") +
                                        "`:\n  `" + dir.path("lib") + "` is a symbolic link to `" + target +
                                        "`, outside the project");
        // An empty target shows that the refusal came before the first write, not after a
        // clean-up.
        EXPECT_TRUE(std::filesystem::is_empty(target));
        EXPECT_EQ(dir.manifest_text(), manifest_before);
    }
}

// Two syncs may place the same entry at the same moment: every placement succeeds, whatever the
// other does meanwhile, and the entry is always one whole copy, never a mix or nothing.
TEST_F(EnvInstallTest, PlacementsOfOneEntryAtOnceAllSucceedAndLeaveOneWholeCopy) {
    EnvDir dir;
    const LocalDirectoryEnvironment env = dir.open();
    std::filesystem::create_directories(dir.path("lib"));
    constexpr int kPlacers = 4;
    constexpr int kRounds = 100;
    // Each thread writes only to its own element, so no lock is needed; the elements are read
    // after the threads have been joined.
    std::vector<std::string> failures(kPlacers);
    std::barrier all_ready(kPlacers); // each round's placements start together
    std::vector<std::thread> placers;
    for (int placer = 0; placer < kPlacers; ++placer) {
        placers.emplace_back([&, placer] {
            // Each thread takes its own hold on `lib`, as separate syncs would.
            auto held = hold_env_lib_dir(env);
            if (!held) {
                failures[placer] = held.error().message();
                // A thread that gives up must also leave the barrier, or the others would wait for
                // it forever.
                return all_ready.arrive_and_drop();
            }
            for (int round = 0; round < kRounds; ++round) {
                auto copy = make_project_copy_dir();
                if (!copy) {
                    failures[placer] = copy.error().message();
                    return all_ready.arrive_and_drop();
                }
                // Both files carry the number of the thread that made the copy, so an entry mixed
                // from two copies would show two different numbers.
                write_file(copy->dir, "who.txt", std::to_string(placer));
                write_file(copy->dir, "same.txt", std::to_string(placer));
                // The wait comes after the copy has been prepared, so that the placements
                // themselves overlap and not the work before them.
                all_ready.arrive_and_wait();
                auto placed = place_copy_in_lib(*held, *copy, "entry");
                // A placement can return without an error and still report false, meaning that the
                // copy was not moved into place; here that counts as a failure too. The thread
                // stays in the loop either way, so the rounds keep their full number of placers.
                if (!placed) failures[placer] = placed.error().error.message();
                else if (!*placed) failures[placer] = "placed on another device";
            }
        });
    }
    // Joining comes first, because `failures` and the tree may be read only when no thread is
    // working on them.
    for (auto& placer : placers) placer.join();
    for (const auto& failure : failures) EXPECT_EQ(failure, "");
    const auto files = tree_of(dir.path("lib"));
    // Exactly the two files of one copy may remain; anything else in `lib` would be left over from
    // one of the 400 placements.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(read_file(dir.path("lib/entry/who.txt")), read_file(dir.path("lib/entry/same.txt")));
}

// The copy goes into the `lib` that was checked and held, even when `lib` is swapped for a link
// leading outside between the check and the move; holding it again then refuses.
TEST_F(EnvInstallTest, ACopyLandsInTheHeldLibWhateverTheNameLeadsToSince) {
    EnvDir dir;
    // The entry that the copy will replace later, with a file that must then be gone.
    write_file(dir.path("lib/old"), "keep.txt", "old");
    const LocalDirectoryEnvironment env = dir.open();
    auto held = hold_env_lib_dir(env);
    ASSERT_TRUE(held) << held.error().message();

    const std::string outside = join(work.path(), "outside");
    std::filesystem::create_directories(outside);
    // From here on the held directory is called `lib-moved`, and the name `lib` leads to
    // `outside`. A placement that looked the name up again would write there.
    std::filesystem::rename(dir.path("lib"), dir.path("lib-moved"));
    std::filesystem::create_directory_symlink(outside, dir.path("lib"));

    auto copy = make_project_copy_dir().value();
    write_file(copy.dir, "a.sysml", "package A;");
    auto placed = place_copy_in_lib(*held, copy, "old");
    ASSERT_TRUE(placed.has_value());
    // True means that the copy was moved into place, not merely that no error came up.
    EXPECT_TRUE(*placed);
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    const auto placed_files = tree_of(dir.path("lib-moved"));
    // One file is left, so `old/keep.txt` went with the previous copy, in the directory that was
    // held.
    EXPECT_EQ(placed_files.size(), 1u);
    EXPECT_TRUE(placed_files.contains("old/a.sysml"));

    // A new hold looks at the name afresh, so it meets the link and refuses, while the earlier
    // hold went on working.
    auto again = hold_env_lib_dir(env);
    ASSERT_FALSE(again.has_value());
    EXPECT_TRUE(again.error().message().contains("is a symbolic link to `" + outside + "`, outside the project"))
        << again.error().message();
}

} // namespace
} // namespace bundra::env
