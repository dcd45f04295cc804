/*
 * Checks what syncing an environment to a list of locked projects installs, keeps, prunes, logs
 * and refuses. Two tests go through the fixture's `run`; the others call `sync_env_to_lock` with
 * their own projects, storages and provided versions. The fixture's `env` and its `env.toml` are
 * the shared state: several tests first install a real project, then edit the entries in memory
 * and sync again. Expectations compare the returned outcome, the in-memory manifest, the files on
 * disk and the captured log lines, since a sync has to leave all of them in agreement.
 */
#include "core/operations/sync/run_sync.hpp"
#include "core/operations/sync/sync_env_to_lock.hpp"

#include "tests/unit/core_operations/sync/sync_test_support.hpp"

#include "core/env/env_entry_queries.hpp"
#include "core/env/local_env_create.hpp"
#include "core/operations/log_targets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace bundra::operations {
namespace {

using env::install_test::info_lines;
using env::install_test::install_line;
using env::install_test::manifest_header;
using env::testing::LogCapture;
using namespace sync_test;

// Builds a whole expected log line, level and target included, so that tests can compare full
// lists of lines and notice an extra or missing one.
std::string sync_line(std::string_view text) { return fmt::format("INFO {}: {}", log_targets::sync, text); }
// The leading blanks here and in the next line are part of the logged text, and the comparison is
// exact, so a change of padding fails the tests.
const std::string syncing_line = sync_line("     Syncing env");
const std::string nothing_line = sync_line("             nothing to do: env is already up to date");

using SyncTest = SyncWorldTest;

// Every kind lands in a fresh environment with its checked checksum, the editable project gets
// its entry at the user's path, and a second sync changes nothing and fetches nothing.
TEST_F(SyncTest, SyncsEveryKindIntoAFreshEnvironmentThenHasNothingToDo) {
    LogCapture log;
    SyncOutcome outcome;
    auto synced = run(outcome);
    ASSERT_TRUE(synced) << chain_of(synced);
    // The editable project counts as kept even on this first run, although its entry is new in the
    // manifest: `installed` names just the three projects that get a directory below `lib/`.
    EXPECT_EQ(outcome, (SyncOutcome{.installed = {{"urn:acme:local", "1.0.0"},
                                                  {"urn:acme:packed", "1.0.0"},
                                                  {"urn:acme:remote", "1.0.0"}},
                                    .pruned = {},
                                    .kept = {{"urn:acme:editable", "1.0.0"}}}));
    // Renders one `[[project]]` block as it must appear in the file. The name is used twice, so
    // "local" also gives the identifier "urn:acme:local". The last argument is a complete line
    // with its newline, which lets the editable project pass `editable = true` where the others
    // pass a checksum.
    const auto entry = [](std::string_view name, std::string_view path, std::string_view checksum) {
        return fmt::format("\n[[project]]\npublisher = \"acme\"\nname = \"{0}\"\nversion = \"1.0.0\"\npath = \"{1}\"\n"
                           "identifiers = [\n    \"urn:acme:{0}\",\n]\n{2}",
                           name, path, checksum);
    };
    // The whole file is compared, so the order of the blocks matters as much as their text. A
    // source tree is recorded with `src_cksum`, while both archives, the local one and the
    // downloaded one, are recorded with `kpar_cksum`.
    EXPECT_EQ(manifest(), manifest_header +
                              entry("local", "lib/acme.local_1.0.0",
                                    fmt::format("src_cksum = \"{}\"\n", src_checksum_of(world.local))) +
                              entry("packed", "lib/acme.packed_1.0.0",
                                    fmt::format("kpar_cksum = \"{}\"\n", SyncWorld::digest(world.archive))) +
                              entry("remote", "lib/acme.remote_1.0.0",
                                    fmt::format("kpar_cksum = \"{}\"\n", SyncWorld::digest(world.remote_archive))) +
                              entry("editable", "editable", "editable = true\n"));
    // The editable project is left out because it has no copy to compare: its entry points at the
    // user's own directory.
    for (const auto& [name, from] : {std::pair{"local", world.local}, std::pair{"packed", world.packed_dir},
                                     std::pair{"remote", world.remote_dir}}) {
        SCOPED_TRACE(name);
        const auto& e = *std::ranges::find(env.manifest.project, name, &env::EnvProject::name);
        // The records are rewritten in the canonical layout; the sources are byte for byte.
        const auto copied = env::install_test::tree_of(join(env_dir, e.path));
        // The keys are paths relative to the installed project, so a leading dot picks out names
        // at its top. Exactly two are expected, which would also reveal a stray hidden file left
        // by the install.
        EXPECT_EQ(std::ranges::count_if(copied, [](const auto& f) { return f.first.starts_with("."); }), 2);
        const std::string source = fmt::format("src/{}.sysml", name);
        EXPECT_EQ(copied.at(source), read_file(join(from, source)));
    }
    EXPECT_EQ(info_lines(log), (std::vector<std::string>{syncing_line, install_line("urn:acme:local", "1.0.0"),
                                                         install_line("urn:acme:packed", "1.0.0"),
                                                         install_line("urn:acme:remote", "1.0.0")}));

    // The file's text and the number of requests are noted before the second sync, since both must
    // be unchanged after it.
    const std::string first = manifest();
    const auto requests = server.requests().size();
    // An old time stamp, so that a rewrite within the same clock tick shows too.
    const std::string manifest_path = join(env_dir, "env.toml");
    // The two elements are the access time and the modification time. They must be set before the
    // first `stat`, as that call takes the values the later one is compared with.
    const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, manifest_path.c_str(), old_times, 0), 0);
    struct stat before {};
    ASSERT_EQ(::stat(manifest_path.c_str(), &before), 0);
    LogCapture again;
    SyncOutcome second;
    ASSERT_TRUE(run(second));
    struct stat after {};
    ASSERT_EQ(::stat(manifest_path.c_str(), &after), 0);
    // A file replaced by renaming a new one over it gets another inode, so this notices a rewrite
    // even if the contents came out the same. The time stamps below notice a rewrite in place.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // Projects that were installed the first time now move to `kept`, in the same order as their
    // manifest entries.
    EXPECT_EQ(second, (SyncOutcome{.installed = {},
                                   .pruned = {},
                                   .kept = {{"urn:acme:local", "1.0.0"},
                                            {"urn:acme:packed", "1.0.0"},
                                            {"urn:acme:remote", "1.0.0"},
                                            {"urn:acme:editable", "1.0.0"}}}));
    EXPECT_EQ(info_lines(again), (std::vector<std::string>{syncing_line, nothing_line}));
    EXPECT_EQ(manifest(), first);
    EXPECT_EQ(server.requests().size(), requests);
}

// An installed entry stands for its locked project only with the checksum the project's source
// records, in form and digest: an archive's digest recorded as a source tree's, a source tree's
// as an archive's, or another digest, and the project is installed again.
TEST_F(SyncTest, AnEntryIsKeptOnlyWithTheChecksumItsSourceRecords) {
    using Kind = env::EnvProjectChecksum::Kind;
    // This first sync fills the environment. The cases below then alter the recorded checksum in
    // memory only and leave `env.toml` alone, so what they show is that the sync decides by
    // `env.manifest`.
    SyncOutcome first;
    ASSERT_TRUE(run(first));
    struct Case {
        std::string name;
        std::function<void(env::EnvProjectChecksum&)> change;
        bool kept;
    };
    // The cases share one environment and run in order, so each reinstall has to restore a correct
    // record. If the first case left `packed` with the wrong kind, the second would install
    // `packed` as well as `local` and fail. The last case changes nothing and shows that the
    // restored `packed` entry is accepted. For `remote`, a digest ending in '0' gets '1' and any
    // other ending gets '0', so the result is sure to differ.
    const std::vector<Case> cases = {
        {"packed", [](env::EnvProjectChecksum& c) { c.kind = Kind::Src; }, false},
        {"local", [](env::EnvProjectChecksum& c) { c.kind = Kind::Kpar; }, false},
        {"remote", [](env::EnvProjectChecksum& c) { c.value.back() = c.value.back() == '0' ? '1' : '0'; }, false},
        {"packed", [](env::EnvProjectChecksum&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The entry is looked up again for each case, because the sync before it may have changed
        // the vector and an older iterator could not be relied on.
        auto entry = std::ranges::find(env.manifest.project, c.name, &env::EnvProject::name);
        ASSERT_NE(entry, env.manifest.project.end());
        ASSERT_TRUE(entry->checksum);
        c.change(*entry->checksum);
        SyncOutcome outcome;
        ASSERT_TRUE(run(outcome));
        const SyncedProject project{"urn:acme:" + c.name, "1.0.0"};
        // `kept` also holds the projects this case did not touch, so only the one in question is
        // counted. `installed` is compared as a whole below, which shows that a bad record causes
        // no other project to be installed again.
        EXPECT_EQ(std::ranges::count(outcome.kept, project), c.kept ? 1 : 0);
        EXPECT_EQ(outcome.installed, c.kept ? std::vector<SyncedProject>{} : std::vector<SyncedProject>{project});
    }
}

// A failure ends the sync before its project changes anything: the environment on disk is as
// before (one project installed before it stays), and only what came before is recorded.
TEST_F(SyncTest, AFailureLeavesTheEnvironmentAsItWas) {
    using lock::Source;
    // A checksum of full length that differs from the real ones, so the cases reach the comparison
    // and the message quotes both values.
    const std::string zeros(64, '0');
    const Source good{Source::LocalSrc{"deps/local", src_checksum_of(world.local)}};
    struct Case {
        std::string name;
        lock::Project project;
        std::string message;
        SyncStorages storages;
    };
    // Only the storage for source directories is set. The first project, a `LocalSrc`, can
    // therefore still be installed before the git source finds no storage to handle it.
    SyncStorages no_storage;
    no_storage.src_path = LocalSyncStorage{world.root};
    const std::vector<Case> cases = {
        {"directory checksum", locked("local", {Source{Source::LocalSrc{"deps/local", zeros}}}, {"urn:acme:bad"}),
         "incorrect checksum for project with `urn:acme:bad` in lockfile:\nexpected `src:" + zeros +
             "`, but the actual is\n`src:" + src_checksum_of(world.local) + "`",
         world.storages()},
        {"archive checksum",
         locked("packed", {Source{Source::LocalKpar{"archives/packed.kpar", SyncWorld::size(world.archive), zeros}}},
                {"urn:acme:bad"}),
         "incorrect checksum for project with `urn:acme:bad` in lockfile:\nexpected `kpar:" + zeros +
             "`, but the actual is\n`kpar:" + SyncWorld::digest(world.archive) + "`",
         world.storages()},
        // The user's lockfile may name paths beside the root; these are read and missing.
        {"directory beside the root", locked("bad", {Source{Source::LocalSrc{"../x", zeros}}}),
         "project read error: project is missing `.project.json` and/or `.meta.json` files", world.storages()},
        {"archive beside the root", locked("bad", {Source{Source::LocalKpar{"deps/../../x.kpar", 1, zeros}}}),
         fmt::format(
             "project read error: failed to get metadata for\n  `{}`:\n  No such file or directory (os error 2)",
             join(*platform::fs::parent(world.root), "x.kpar")),
         world.storages()},
        {"absolute directory", locked("bad", {Source{Source::LocalSrc{"/etc", zeros}}}),
         "project read error: path `/etc` is absolute", world.storages()},
        {"no sources", locked("bad", {}),
         "project with identifiers [\"urn:acme:bad\"] has no known sources in lockfile", world.storages()},
        {"no IRI", locked("bad", {good}, {}), "", world.storages()},
        {"no storage", locked("bad", {Source{Source::RemoteGit{"https://git.example/x.git"}}}),
         "cannot handle project with IRI `urn:acme:bad` residing in remote git repo (type `remote_git`) storage",
         no_storage},
        {"URL without scheme", locked("bad", {Source{Source::RemoteSrc{"no-scheme/x", zeros}}}),
         "invalid remote source URL `no-scheme/x`:\nrelative URL without a base", world.storages()},
    };
    // Each case is copied, not referenced, because the one without an IRI edits its project and
    // message below.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        if (c.name == "no IRI") {
            // Cleared here so that the project has no identifiers whatever `locked` was given.
            // With no IRI to quote, the expected message names the project by its source path
            // instead.
            c.project.identifiers.clear();
            c.message = "no IRI given for project with src_path = `deps/local` in lockfile";
        }
        // Every case installs `local` before it fails, so each needs an environment of its own;
        // the case name keeps the directories apart.
        env::LocalDirectoryEnvironment fresh = env::create_local_env(join(world.root, "env-" + c.name)).value();
        const std::string before_first = read_file(join(fresh.root, "env.toml"));
        LogCapture log;
        // A good project goes first, so that the failure comes after one finished install and the
        // test can tell work already done from work given up.
        const std::vector<lock::Project> projects = {lock.projects[0], c.project};
        auto synced = sync_env_to_lock(projects, fresh, {c.storages, {}}, {.no_prune = false});
        ASSERT_FALSE(synced.result);
        EXPECT_EQ(platform::format_error_chain(synced.result.error()), c.message);
        // The outcome is returned beside the result and not inside it, so it can still be read
        // when the sync fails. It lists `local` and nothing of the failed project.
        EXPECT_EQ(synced.outcome, (SyncOutcome{.installed = {{"urn:acme:local", "1.0.0"}}, .pruned = {}, .kept = {}}));
        ASSERT_EQ(fresh.manifest.project.size(), 1u);
        // The file must match the manifest in memory and, by the next check, differ from the empty
        // environment's. Together they show that the finished install reached the disk although
        // the sync as a whole failed.
        EXPECT_EQ(read_file(join(fresh.root, "env.toml")), env::write_env_toml(fresh.manifest));
        EXPECT_NE(read_file(join(fresh.root, "env.toml")), before_first);
        // Only the directory of `local` may be there: a failed project must not leave a partial
        // copy below `lib/`.
        EXPECT_EQ(project_test::entry_count(join(fresh.root, "lib")), 1u);
        // Only a checksum is compared, or a project read, after the project was opened.
        const bool opened = c.name.ends_with("checksum") || c.name.contains("beside");
        // The install line is logged before the outcome of the install is known. It is expected
        // once in the two checksum cases and the two cases beside the root, and not at all in the
        // other five, which fail earlier.
        EXPECT_EQ(std::ranges::count_if(log.lines(),
                                        [](const std::string& l) { return l.contains("install `urn:acme:bad`"); }),
                  opened ? 1 : 0);
    }
}

// A local directory or archive must call itself what its lock entry says, name and publisher
// (or none), and that is checked before its checksum: a wrong checksum does not hide it.
TEST_F(SyncTest, LocalSourcesCarryTheLockEntrysIdentity) {
    using lock::Source;
    const std::string zeros(64, '0');
    // Each source comes with a right and a wrong checksum. The wrong ones are paired with a wrong
    // identity below, and the identity message must be the one reported, which proves the order of
    // the two checks.
    const Source directory{Source::LocalSrc{"deps/local", src_checksum_of(world.local)}};
    const Source wrong_directory{Source::LocalSrc{"deps/local", zeros}};
    const Source archive{Source::LocalKpar{"archives/packed.kpar", SyncWorld::size(world.archive),
                                           SyncWorld::digest(world.archive)}};
    const Source wrong_archive{Source::LocalKpar{"archives/packed.kpar", SyncWorld::size(world.archive), zeros}};
    const auto entry = [](std::string name, std::optional<std::string> publisher, Source source) {
        lock::Project p = locked(std::move(name), {std::move(source)}, {"urn:acme:x"});
        p.publisher = std::move(publisher);
        return p;
    };
    struct Case {
        std::string name;
        lock::Project project;
        std::string message;
    };
    // Names are compared exactly: `local` does not pass for `Local`.
    const std::vector<Case> cases = {
        {"directory, name in another case", entry("Local", "acme", directory),
         "project read error: project name `local` does not match expected `Local`"},
        {"directory, no publisher locked, wrong checksum", entry("local", std::nullopt, wrong_directory),
         "project read error: project publisher `acme` does not match expected `<none>`"},
        {"archive, another name, wrong checksum", entry("Packed", "acme", wrong_archive),
         "project read error: project name `packed` does not match expected `Packed`"},
        {"archive, another publisher", entry("packed", "other", archive),
         "project read error: project publisher `acme` does not match expected `other`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases can share the fixture's environment only because a refusal changes nothing.
        // The manifest is checked after each one, so a case that did write something is caught
        // where it happened.
        auto synced = sync_env_to_lock({c.project}, env, {world.storages(), {}}, {.no_prune = false});
        ASSERT_FALSE(synced.result);
        EXPECT_EQ(platform::format_error_chain(synced.result.error()), c.message);
        EXPECT_EQ(synced.outcome, SyncOutcome{});
        EXPECT_EQ(manifest(), manifest_header);
    }
}

// A provided project is skipped in its locked version; in another version it fails, listing the
// versions the tooling provides.
TEST_F(SyncTest, ProvidedProjectsAreSkippedOnlyInTheirVersion) {
    // Puts one set of project contents per version under the same IRI. The order of the versions
    // is kept, and the failure message below lists them in that order.
    const auto provided_as = [](std::vector<std::string> versions) {
        ProvidedProjects provided;
        for (const std::string& v : versions) {
            model::ProjectContents p;
            p.info = model::InterchangeProjectInfoRaw{};
            p.info->name = "local";
            p.info->version = v;
            provided["urn:acme:local"].push_back(std::move(p));
        }
        return provided;
    };
    const std::vector<lock::Project> projects = {lock.projects[0]};
    {
        LogCapture log;
        // One match is enough: 0.9.0 differs from the locked 1.0.0, but the second provided
        // version equals it. The project then appears neither as installed nor as kept, which is
        // why the outcome is empty.
        auto synced =
            sync_env_to_lock(projects, env, {world.storages(), provided_as({"0.9.0", "1.0.0"})}, {.no_prune = true});
        ASSERT_TRUE(synced.result);
        EXPECT_EQ(synced.outcome, SyncOutcome{});
        EXPECT_EQ(manifest(), manifest_header);
        EXPECT_EQ(info_lines(log), (std::vector<std::string>{syncing_line, nothing_line}));
    }
    // The environment is still empty here, as the skipped project left no entry. Neither 0.9.0 nor
    // 2.0.0 is the locked 1.0.0, so the sync must fail and not fall back to installing the project
    // from its source.
    auto synced =
        sync_env_to_lock(projects, env, {world.storages(), provided_as({"0.9.0", "2.0.0"})}, {.no_prune = true});
    ASSERT_FALSE(synced.result);
    EXPECT_EQ(synced.result.error().message(),
              "tried to install a non-provided version 1.0.0 of `urn:acme:local`, which is\nan IRI marked as being "
              "provided by your tooling; provided versions are:\n[\"0.9.0\", \"2.0.0\"]");
}

// Pruning removes versions the lock does not name, one by one for a locked IRI and all at once
// for another; workspace entries are the user's and stay. With `no_prune` nothing goes.
TEST_F(SyncTest, PruningRemovesWhatTheLockDoesNotName) {
    const std::vector<lock::Project> projects = {lock.projects[0]};
    // Installs `local` 1.0.0 properly, so that its recorded checksum is right and the later syncs
    // keep it instead of installing it again.
    ASSERT_TRUE(sync_env_to_lock(projects, env, {world.storages(), {}}, {.no_prune = true}).result);
    // Adds an entry by hand, and the path decides its kind. Below `lib/` it gets a file on disk,
    // so that its removal can be seen; anywhere else it becomes an editable workspace entry.
    // `path` is not moved, because it is still needed after the entry is built.
    auto extra = [&](std::string name, std::string version, std::string iri, std::string path) {
        env::EnvProject e = env::testing::env_entry(std::move(name), std::move(version), path, {std::move(iri)});
        if (path.starts_with("lib/"))
            write_file(join(env_dir, path), "a.sysml", "package A;");
        else
            e.editable = e.workspace = true;
        env.manifest.project.push_back(std::move(e));
    };
    // The four extras cover the different cases: another version of the locked IRI, two versions
    // of an IRI the lock does not have, and a workspace entry that the lock does not have either.
    extra("local", "2.0.0", "urn:acme:local", "lib/local2");
    extra("gone", "1.0.0", "urn:acme:gone", "lib/gone1");
    extra("gone", "3.0.0", "urn:acme:gone", "lib/gone3");
    extra("member", "1.0.0", "urn:acme:member", "member");
    // Writes the hand-made entries out, so that the file and the manifest in memory agree before
    // the sync starts.
    ASSERT_TRUE(env::write_env_toml_file(env));
    {
        LogCapture log;
        ASSERT_TRUE(sync_env_to_lock(projects, env, {world.storages(), {}}, {.no_prune = true}).result);
        // The one installed project and the four extras are all still there. The pruning sync
        // below relies on this, as it starts from the same environment.
        EXPECT_EQ(env.manifest.project.size(), 5u);
        EXPECT_EQ(info_lines(log), (std::vector<std::string>{syncing_line, nothing_line}));
    }
    LogCapture log;
    const auto synced = sync_env_to_lock(projects, env, {world.storages(), {}}, {.no_prune = false});
    ASSERT_TRUE(synced.result);
    const SyncOutcome& outcome = synced.outcome;
    // The pruned versions are expected in the order in which their entries were added. `member` is
    // in none of the lists: it is neither locked nor removed.
    EXPECT_EQ(
        outcome,
        (SyncOutcome{.installed = {},
                     .pruned = {{"urn:acme:local", "2.0.0"}, {"urn:acme:gone", "1.0.0"}, {"urn:acme:gone", "3.0.0"}},
                     .kept = {{"urn:acme:local", "1.0.0"}}}));
    std::vector<std::string> left;
    for (const auto& e : env.manifest.project)
        left.push_back(e.name + " " + e.version);
    EXPECT_EQ(left, (std::vector<std::string>{"local 1.0.0", "member 1.0.0"}));
    EXPECT_EQ(manifest(), env::write_env_toml(env.manifest));
    for (const char* gone : {"lib/local2", "lib/gone1", "lib/gone3"})
        EXPECT_FALSE(env::testing::exists(join(env_dir, gone))) << gone;
    // Compared with the run above, only the "nothing to do" line is gone. A sync that merely
    // prunes counts as having done something, although nothing was installed.
    EXPECT_EQ(info_lines(log), (std::vector<std::string>{syncing_line}));
}

// An entry that carries a locked and an unlocked IRI is kept by the sync, so pruning the unlocked
// IRI leaves it; every other entry of the unlocked IRI goes, also one of the kept entry's version.
TEST_F(SyncTest, PruningKeepsAnEntryTheSyncKept) {
    const std::vector<lock::Project> projects = {lock.projects[0]};
    ASSERT_TRUE(sync_env_to_lock(projects, env, {world.storages(), {}}, {.no_prune = true}).result);
    // The installed entry now answers to `urn:acme:local`, which is locked, and to `urn:acme:old`,
    // which is not.
    env.manifest.project.front().identifiers.push_back("urn:acme:old");
    // The second extra shares both the IRI `urn:acme:old` and the version 1.0.0 with the kept
    // entry. Pruning by IRI and version alone could not tell them apart and would remove `local`
    // too.
    for (const auto& [version, path] : {std::pair{"0.9.0", "lib/old09"}, std::pair{"1.0.0", "lib/old10"}}) {
        env.manifest.project.push_back(env::testing::env_entry("old", version, path, {"urn:acme:old"}));
        write_file(join(env_dir, path), "a.sysml", "package A;");
    }
    ASSERT_TRUE(env::write_env_toml_file(env));

    LogCapture log;
    const auto synced = sync_env_to_lock(projects, env, {world.storages(), {}}, {.no_prune = false});
    ASSERT_TRUE(synced.result);
    const SyncOutcome& outcome = synced.outcome;
    // `urn:acme:old` 1.0.0 is listed once, for the extra entry. The kept entry appears only under
    // its locked IRI.
    EXPECT_EQ(outcome, (SyncOutcome{.installed = {},
                                    .pruned = {{"urn:acme:old", "0.9.0"}, {"urn:acme:old", "1.0.0"}},
                                    .kept = {{"urn:acme:local", "1.0.0"}}}));
    EXPECT_EQ(info_lines(log), (std::vector<std::string>{syncing_line}));
    // This has to stop the test on failure, since `front()` on an empty vector is undefined.
    ASSERT_EQ(env.manifest.project.size(), 1u);
    EXPECT_EQ(env.manifest.project.front().name, "local");
    EXPECT_TRUE(env::testing::exists(join(env_dir, env.manifest.project.front().path)));
    EXPECT_FALSE(env::testing::exists(join(env_dir, "lib/old09")));
    EXPECT_FALSE(env::testing::exists(join(env_dir, "lib/old10")));
    EXPECT_EQ(manifest(), env::write_env_toml(env.manifest));
}

// An entry goes with the first IRI it is pruned under, also one that is not its own first: the
// IRI it is listed under first is then pruned of nothing, though that entry was where pruning
// first met it.
TEST_F(SyncTest, PruningTakesAnEntryUnderAnyOfItsIris) {
    const std::vector<lock::Project> projects = {lock.projects[0]};
    ASSERT_TRUE(sync_env_to_lock(projects, env, {world.storages(), {}}, {.no_prune = true}).result);
    // All three entries carry `urn:acme:x`, but the middle one lists another IRI before it. Each
    // has its own version and directory, so that a leftover can be traced to its entry.
    const struct {
        const char* version;
        const char* path;
        std::vector<std::string> identifiers;
    } extras[] = {{"1.0.0", "lib/x1", {"urn:acme:x"}},
                  {"2.0.0", "lib/y2", {"urn:acme:y-first-here", "urn:acme:x"}},
                  {"3.0.0", "lib/x3", {"urn:acme:x"}}};
    for (const auto& extra : extras) {
        env.manifest.project.push_back(env::testing::env_entry("x", extra.version, extra.path, extra.identifiers));
        write_file(join(env_dir, extra.path), "a.sysml", "package A;");
    }
    ASSERT_TRUE(env::write_env_toml_file(env));

    const auto synced = sync_env_to_lock(projects, env, {world.storages(), {}}, {.no_prune = false});
    ASSERT_TRUE(synced.result);
    const SyncOutcome& outcome = synced.outcome;
    // Pruning `urn:acme:x` takes all three entries, so 2.0.0 is reported under that IRI although
    // it is listed second there. When `urn:acme:y-first-here` has its turn no entry is left for
    // it, and that must add no row and cause no failure.
    EXPECT_EQ(outcome.pruned,
              (std::vector<SyncedProject>{{"urn:acme:x", "1.0.0"}, {"urn:acme:x", "2.0.0"}, {"urn:acme:x", "3.0.0"}}));
    ASSERT_EQ(env.manifest.project.size(), 1u);
    EXPECT_EQ(env.manifest.project.front().name, "local");
    // An entry removed from the manifest must take its directory along, or files that no entry
    // names would stay behind in `lib/`.
    for (const auto& extra : extras)
        EXPECT_FALSE(env::testing::exists(join(env_dir, extra.path))) << extra.path;
    EXPECT_EQ(manifest(), env::write_env_toml(env.manifest));
}

} // namespace
} // namespace bundra::operations
