// A project that uses projects beside it (`../lib`, `../archives/packed.kpar`): locked relative to
// the project, written and read back as a lockfile, then synced into the project's environment.

#include "core/operations/sync/run_sync.hpp"

#include "tests/unit/core_operations/sync/sync_test_support.hpp"

#include "core/env/local_env_create.hpp"
#include "core/lock/compute_lock.hpp"
#include "core/lock/lock.hpp"
#include "core/lock/lockfile_reader.hpp"
#include "core/lock/lockfile_writer.hpp"
#include "core/resolve/file_resolver.hpp"

#include <gtest/gtest.h>

#include <unordered_map>

namespace bundra::operations {
namespace {

using namespace sync_test;

using ProjectUsage = model::InterchangeProjectUsage;

// Takes two usages that climb out of the project through the whole path: compute the lock, write
// it, parse it back, sync twice. The first sync must install both projects with their contents,
// the second must find nothing to install.
TEST(SiblingUsageSync, LocksAndSyncsPathsBesideTheProject) {
    SyncWorld world;
    const std::string app = join(world.root, "work/app");
    const std::string lib = write_named(join(world.root, "work/lib"), "lib");
    // The archive exports `A`; the directory another name, as a lock refuses a symbol twice.
    write_file(lib, ".meta.json", R"({"index":{"L":"src/lib.sysml"},"created":"2024-01-01T00:00:00Z"})");
    std::filesystem::create_directories(join(world.root, "work/archives"));
    // The archive is copied beside the project so that the usage can reach it by a relative path.
    const std::string archive = join(world.root, "work/archives/packed.kpar");
    std::filesystem::copy_file(world.archive, archive);
    std::filesystem::create_directories(app);

    // Nothing is provided from elsewhere, so both usages have to be resolved and locked.
    const std::unordered_map<std::string, int> provided;
    const std::vector<ProjectUsage> usages = {
        ProjectUsage{ProjectUsage::Directory{"../lib", "acme", "lib"}},
        ProjectUsage{ProjectUsage::KparPath{"../archives/packed.kpar", "acme", "packed"}}};
    // The project root is the base for `../lib` and `../archives/packed.kpar`; the checks below
    // show that the lock keeps those relative texts rather than absolute paths.
    auto computed = lock::compute_lock(
        lock::new_lock(), usages,
        lock::LockBasis{resolve::FileResolver{}, provided, project::LockContext{.project_root = app}});
    ASSERT_TRUE(computed) << computed.error().message();
    const std::string text = lock::lock_to_toml(lock::canonicalize_lock(computed->lock)).value();
    EXPECT_TRUE(text.contains("src_path = \"../lib\"")) << text;
    EXPECT_TRUE(text.contains("kpar_path = \"../archives/packed.kpar\"")) << text;
    write_file(app, "bundra-lock.toml", text);

    // The syncs use the lock read back from disk, not the computed one, so a path lost in writing
    // or parsing would show up here.
    auto lockfile = lock::parse_lockfile(read_file(join(app, "bundra-lock.toml")));
    ASSERT_TRUE(lockfile) << lockfile.error().message();
    auto env = env::create_local_env(join(app, ".bundra")).value();
    // Both calls share `env`, so the second sync starts from the manifest the first one left. The
    // outcome is handed out separately because the result alone does not tell what was installed
    // or kept.
    const auto sync = [&](SyncOutcome& outcome) {
        auto report = run_sync({*lockfile, app, nullptr, {.no_prune = false}},
                               {env, {SyncWorld::fetcher(), project::make_runtime()}, {}});
        outcome = std::move(report.outcome);
        return report.result;
    };
    SyncOutcome first;
    auto synced = sync(first);
    ASSERT_TRUE(synced) << chain_of(synced);
    EXPECT_EQ(first.installed,
              (std::vector<SyncedProject>{{"pkg:bundra/acme/lib", "1.0.0"}, {"pkg:bundra/acme/packed", "1.0.0"}}));
    // Stops here on another count, since the checks below index the first two entries.
    ASSERT_EQ(env.manifest.project.size(), 2u);
    // Entry paths are relative to the environment's root. The installed files are compared with
    // their origins: the directory for `lib`, and for `packed` the directory holding the same
    // source as its archive.
    EXPECT_EQ(read_file(join(env.root, env.manifest.project[0].path + "/src/lib.sysml")),
              read_file(join(lib, "src/lib.sysml")));
    EXPECT_EQ(read_file(join(env.root, env.manifest.project[1].path + "/src/packed.sysml")),
              read_file(join(world.packed_dir, "src/packed.sysml")));

    // With the lock and the sources unchanged, both projects must be reported as kept.
    SyncOutcome second;
    ASSERT_TRUE(sync(second));
    EXPECT_TRUE(second.installed.empty());
    EXPECT_EQ(second.kept.size(), 2u);
}

} // namespace
} // namespace bundra::operations
