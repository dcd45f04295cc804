#include "core/operations/sync/run_sync.hpp"

#include "tests/unit/core_operations/sync/sync_test_support.hpp"

#include "core/env/env_toml_writer.hpp"
#include "core/env/project_env_open.hpp"
#include "tests/unit/core_env/env_fixture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include <unistd.h>

namespace bundra::operations {
namespace {

using namespace sync_test;
namespace fs = std::filesystem;

// Runs per swapped name: each a whole sync, a few milliseconds.
constexpr int kRuns = 200;

// Everything below `dir`: each file with its bytes, each directory, each link with its text.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(entry.path(), dir).string();
        if (entry.is_symlink()) found[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory()) found[name] = "(dir)";
        else found[name] = read_file(entry.path().string());
    }
    return found;
}

// Swaps the name `pick` answers (while it answers one) with a link to `target` and back, over
// and over, until the value goes; the name is then back in place as a directory.
class Swapper {
public:
    Swapper(std::function<std::optional<std::string>()> pick, std::string target)
        : thread_([this, pick = std::move(pick), target = std::move(target)] {
              while (!stop_.load()) {
                  const auto path = pick();
                  if (!path) continue;
                  const std::string parked = *path + ".parked";
                  const std::string link = *path + ".link";
                  ::symlink(target.c_str(), link.c_str());
                  if (::rename(path->c_str(), parked.c_str()) == 0) {
                      ::rename(link.c_str(), path->c_str());
                      ::rename(path->c_str(), link.c_str());
                      ::rename(parked.c_str(), path->c_str());
                  }
                  ::unlink(link.c_str());
              }
          }) {}
    ~Swapper() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A project whose `env.toml` names two entries its lock does not: `.ssh` beside `lib` (as a
// cloned `env.toml` can) and `lib/gone_1.0`, and one the lock names at `.cache` with a stale
// checksum, replaced in place. The lock names another project, installed anew each sync (a copy
// made in the stage, placed in `lib`). Outside it, a directory holding the same names.
class EnvDirSwapTest : public ::testing::Test {
protected:
    SyncWorld world;
    std::string project = join(world.root, "app");
    std::string env_dir = join(project, ".bundra");
    std::string outside = join(world.root, "outside");
    lock::Lock lock;

    void SetUp() override {
        const std::string local = write_named(join(project, "deps/local"), "local");
        lock.projects.push_back(locked("local", {lock::Source{lock::Source::LocalSrc{"deps/local", src_checksum_of(local)}}}));
        const std::string cached = write_named(join(project, "deps/cached"), "cached");
        lock.projects.push_back(
            locked("cached", {lock::Source{lock::Source::LocalSrc{"deps/cached", src_checksum_of(cached)}}}));
        for (const char* name : {".ssh/id_ed25519", ".cache/keep", "lib/gone_1.0/a.sysml", "gone_1.0/a.sysml"})
            write_file(outside, name, "victim");
        write_file(outside, "env.toml", "victim");
    }

    // The environment as a clone brings it, whatever the last run left.
    void reset_env() {
        fs::remove_all(env_dir);
        write_file(env_dir, ".ssh/id_ed25519", "ours");
        write_file(env_dir, "lib/gone_1.0/a.sysml", "ours");
        write_named(join(env_dir, ".cache"), "cached");
        env::EnvManifest manifest = env::new_env_manifest();
        env::EnvProject stale = env::testing::env_entry("cached", "1.0.0", ".cache", {"urn:acme:cached"});
        stale.checksum = env::EnvProjectChecksum{env::EnvProjectChecksum::Kind::Src, "stale"};
        manifest.project.push_back(std::move(stale));
        manifest.project.push_back(env::testing::env_entry("ssh", "1", ".ssh", {"urn:gone:ssh"}));
        manifest.project.push_back(env::testing::env_entry("gone", "1", "lib/gone_1.0", {"urn:gone:lib"}));
        write_file(env_dir, "env.toml", env::write_env_toml(manifest));
    }

    // One sync as the command runs it, from opening the environment on; true when it pruned.
    bool sync_once() {
        auto env = env::open_project_env(env_dir);
        if (!env || !*env) return false; // refused, or found moved away for a moment
        auto synced = run_sync({lock, project, nullptr, {.no_prune = false}},
                               {**env, {SyncWorld::fetcher(), project::make_runtime()}, {}});
        return synced.result && !synced.outcome.pruned.empty();
    }

    // Syncs `kRuns` times while `pick`'s name is swapped for a link to `outside`; answers how
    // many pruned.
    int sync_while_swapping(const std::function<std::optional<std::string>()>& pick) {
        const auto before = snapshot(outside);
        int pruned = 0;
        for (int run = 0; run < kRuns; ++run) {
            reset_env();
            {
                const Swapper swapper(pick, outside);
                if (sync_once()) ++pruned;
            }
            EXPECT_EQ(snapshot(outside), before) << "run " << run;
            if (::testing::Test::HasFailure()) break;
        }
        return pruned;
    }

    std::function<std::optional<std::string>()> fixed(std::string path) {
        return [path = std::move(path)] { return std::optional(path); };
    }
};

TEST_F(EnvDirSwapTest, SwappingTheEnvironmentDirectoryNeverReachesOutside) {
    EXPECT_GT(sync_while_swapping(fixed(env_dir)), 0);
}

TEST_F(EnvDirSwapTest, SwappingLibNeverReachesOutside) {
    EXPECT_GT(sync_while_swapping(fixed(join(env_dir, "lib"))), 0);
}

// The stage has a name of its own each sync: the swapper takes whichever it finds.
TEST_F(EnvDirSwapTest, SwappingTheStageNeverReachesOutside) {
    const auto stage = [this]() -> std::optional<std::string> {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(env_dir, error)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(".stage-") && name.size() == 13) return entry.path().string();
        }
        return std::nullopt;
    };
    EXPECT_GT(sync_while_swapping(stage), 0);
}

} // namespace
} // namespace bundra::operations
