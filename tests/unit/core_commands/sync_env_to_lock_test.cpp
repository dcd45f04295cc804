/*
 * Runs a whole sync of a lock that has a local, a packed, a remote and an editable project, and
 * checks its effects from several sides: the reported outcome, the manifest text on disk, the
 * copied files, the log lines and the requests the server saw. The fixture builds the world, the
 * server, the lock and the environment in that order, and run passes them to run_sync_for_python.
 * The test then syncs again in the same environment, so its second half depends on the state left
 * by the first.
 */
#include "core/commands/run_sync.hpp"
#include "core/commands/sync_env_to_lock.hpp"

#include "tests/unit/core_commands/sync_test_support.hpp"

#include "core/env/env_entry_queries.hpp"
#include "core/env/local_env_create.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace bundra::commands {
namespace {

using env::install_test::info_lines;
using env::install_test::install_line;
using env::install_test::manifest_header;
using env::testing::LogCapture;
using namespace sync_test;

std::string sync_line(std::string_view text) { return fmt::format("INFO {}: {}", sync_log_target, text); }
// The leading spaces belong to the logged text and are compared exactly.
const std::string syncing_line = sync_line("     Syncing env");
const std::string nothing_line = sync_line("             nothing to do: env is already up to date");

template <class E>
std::string chain_of(const std::expected<void, E>& result) {
    return result ? "succeeded" : platform::format_error_chain(result.error());
}
// The error is a variant here, so it is visited to reach the failure it holds. Overload resolution
// prefers this plain function to the template for SyncRunError.
std::string chain_of(const std::expected<void, SyncRunError>& result) {
    if (result) return "succeeded";
    return std::visit([](const auto& e) { return platform::format_error_chain(e); }, result.error());
}

// The members are initialised in declaration order and depend on it: the server takes
// world.served, the lock is made from the running server, and the environment lies under
// world.root. Reordering them would use members before they exist.
class SyncTest : public ::testing::Test {
protected:
    SyncWorld world;
    project_test::FileServer server{world.served};
    lock::Lock lock = world.lock_of(server);
    std::string env_dir = join(world.root, ".bundra");
    env::LocalDirectoryEnvironment env = env::create_local_env(env_dir).value();

    // Reads the file again on each call, so it shows what was written to disk and not what env
    // holds in memory.
    std::string manifest() const { return read_file(join(env_dir, "env.toml")); }
    // The outcome is filled through the reference. The test later looks projects up in
    // env.manifest, so it also relies on the run updating the env member.
    std::expected<void, SyncRunError> run(SyncOutcome& outcome) {
        return run_sync_for_python(lock, world.root, env, SyncWorld::fetcher(), project::make_runtime(), {}, nullptr,
                                   false, outcome);
    }
};

// Every kind lands in a fresh environment with its checked checksum, the editable project gets
// its entry at the user's path, and a second sync changes nothing and fetches nothing.
TEST_F(SyncTest, SyncsEveryKindIntoAFreshEnvironmentThenHasNothingToDo) {
    LogCapture log;
    SyncOutcome outcome;
    auto synced = run(outcome);
    ASSERT_TRUE(synced) << chain_of(synced);
    // The editable project counts as kept even in a fresh environment, since it is not copied in.
    EXPECT_EQ(outcome, (SyncOutcome{.installed = {{"urn:acme:local", "1.0.0"},
                                                  {"urn:acme:packed", "1.0.0"},
                                                  {"urn:acme:remote", "1.0.0"}},
                                    .pruned = {},
                                    .kept = {{"urn:acme:editable", "1.0.0"}}}));
    // `{0}` is used twice, for the name and inside the identifier. The last argument is a complete
    // line with its newline, which is how the editable entry can pass `editable = true` in place
    // of a checksum.
    const auto entry = [](std::string_view name, std::string_view path, std::string_view checksum) {
        return fmt::format("\n[[project]]\npublisher = \"acme\"\nname = \"{0}\"\nversion = \"1.0.0\"\npath = \"{1}\"\n"
                           "identifiers = [\n    \"urn:acme:{0}\",\n]\n{2}",
                           name, path, checksum);
    };
    // The whole text is compared, so the order of entries and fields matters. A source directory
    // is recorded with `src_cksum`, archives with `kpar_cksum`.
    EXPECT_EQ(manifest(), manifest_header +
                              entry("local", "lib/acme.local_1.0.0",
                                    fmt::format("src_cksum = \"{}\"\n", src_checksum_of(world.local))) +
                              entry("packed", "lib/acme.packed_1.0.0",
                                    fmt::format("kpar_cksum = \"{}\"\n", SyncWorld::digest(world.archive))) +
                              entry("remote", "lib/acme.remote_1.0.0",
                                    fmt::format("kpar_cksum = \"{}\"\n", SyncWorld::digest(world.remote_archive))) +
                              entry("editable", "editable", "editable = true\n"));
    for (const auto& [name, from] : {std::pair{"local", world.local}, std::pair{"packed", world.packed_dir},
                                     std::pair{"remote", world.remote_dir}}) {
        SCOPED_TRACE(name);
        const auto& e = *std::ranges::find(env.manifest.project, name, &env::EnvProject::name);
        // The records are rewritten in the canonical layout; the sources are byte for byte.
        const auto copied = env::install_test::tree_of(join(env_dir, e.path));
        // The keys are paths relative to the project, such as `src/local.sysml`, so this counts
        // the dot files at its top.
        EXPECT_EQ(std::ranges::count_if(copied, [](const auto& f) { return f.first.starts_with("."); }), 2);
        const std::string source = fmt::format("src/{}.sysml", name);
        EXPECT_EQ(copied.at(source), read_file(join(from, source)));
    }
    EXPECT_EQ(info_lines(log), (std::vector<std::string>{syncing_line, install_line("urn:acme:local", "1.0.0"),
                                                         install_line("urn:acme:packed", "1.0.0"),
                                                         install_line("urn:acme:remote", "1.0.0")}));

    // Taken before the second run, so that an unchanged manifest and an unchanged request count
    // can be shown afterwards.
    const std::string first = manifest();
    const auto requests = server.requests().size();
    LogCapture again;
    SyncOutcome second;
    ASSERT_TRUE(run(second));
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

} // namespace
} // namespace bundra::commands
