/*
 * Checks how clear_env_entry_dir empties the directory of one entry, given a held environment
 * directory and a path relative to it. SetUp builds an environment with two entries and a
 * neighbouring `outside` tree, and the tests check the files of both after the calls. Three
 * results are told apart: an emptied directory, a refused path that comes back as an error, and a
 * path through a link, which counts as success but leaves a warning.
 */
#include "core/env/clear_env_entry_dir.hpp"

#include "copy_test_support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace bundra::env {
namespace {

using namespace env_test;
using platform::log::Level;

class ClearEnvEntryTest : public ::testing::Test {
protected:
    // Must stay declared first: members are initialised in order, and the two paths below are
    // built from it.
    platform::fs::TempDir work = platform::fs::TempDir::create().value();
    std::string env = platform::fs::join(work.path(), ".bundra");
    std::string outside = platform::fs::join(work.path(), "outside");

    void SetUp() override {
        write_file(env, "env.toml", "version = \"0.1\"\n");
        write_file(env, "lib/x_1.0/.project.json", "{}");
        write_file(env, "lib/x_1.0/src/a.sysml", "a");
        write_file(env, "lib/y_2.0/b.sysml", "b");
        write_file(outside, "keep/k", "kept");
    }

    // The environment directory as a sync holds it.
    static platform::fs::HeldDir held(const std::string& dir) { return platform::fs::HeldDir::open(dir).value(); }

    // Merges both trees into one map, so a single comparison shows a loss in either. Files from
    // the neighbour get a prefix: `keep/k` becomes `outside/keep/k`.
    std::map<std::string, std::string> everything() const {
        auto files = tree_of(env);
        for (const auto& [path, bytes] : tree_of(outside))
            files.emplace("outside/" + path, bytes);
        return files;
    }
};

// An entry's directory is emptied and stays; the rest of the environment is untouched.
TEST_F(ClearEnvEntryTest, EmptiesTheEntryDirectoryOnly) {
    auto cleared = clear_env_entry_dir(held(env), "./lib/x_1.0/");
    ASSERT_TRUE(cleared.has_value()) << cleared.error().message();
    // An emptied directory does not show in the map compared below, so its survival needs a check
    // of its own.
    EXPECT_TRUE(std::filesystem::is_directory(platform::fs::join(env, "lib/x_1.0")));
    EXPECT_EQ(everything(),
              (std::map<std::string, std::string>{
                  {"env.toml", "version = \"0.1\"\n"}, {"lib/y_2.0/b.sysml", "b"}, {"outside/keep/k", "kept"}}));
}

// The manifest's path may name neither the environment directory nor `lib`, nor lead out of the
// environment; nothing is touched then.
TEST_F(ClearEnvEntryTest, RefusesTheRootLibAndPathsLeavingTheEnvironment) {
    const std::string absolute = platform::fs::join(outside, "keep");
    const auto not_entry = [](std::string_view path) {
        return fmt::format("refusing to clear `{}`: it is the environment directory or its `lib` directory", path);
    };
    const auto escaping = [](std::string_view path) {
        return fmt::format("path error: path `{}` is unsafe: path attempts to escape original path", path);
    };
    // `lib/x_1.0/..` comes back to `lib` and is refused as such, while `lib/../../outside/keep`
    // climbs one level above the environment and counts as escaping. Messages quote the path as
    // given, `./lib/` included.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", not_entry("")},
        {".", not_entry(".")},
        {"lib", not_entry("lib")},
        {"./lib/", not_entry("./lib/")},
        {"lib/x_1.0/..", not_entry("lib/x_1.0/..")},
        {"..", escaping("..")},
        {"../outside/keep", escaping("../outside/keep")},
        {"lib/../../outside/keep", escaping("lib/../../outside/keep")},
        {absolute, fmt::format("path error: path `{}` is absolute", absolute)},
    };
    const auto before = everything();
    const CapturedLog log;
    for (const auto& [path, message] : cases) {
        auto cleared = clear_env_entry_dir(held(env), path);
        ASSERT_FALSE(cleared.has_value()) << path;
        EXPECT_EQ(cleared.error().message(), message);
    }
    // A refusal is reported through the returned error alone.
    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(everything(), before);
}

// A symbolic link on the way to the entry, the last component included, is not followed: it is
// no directory.
TEST_F(ClearEnvEntryTest, NeverFollowsALinkOnTheWay) {
    std::filesystem::create_directory_symlink(platform::fs::join(outside, "keep"), platform::fs::join(env, "lib/link"));
    const std::string linked_env = platform::fs::join(work.path(), "linked-env");
    std::filesystem::create_directories(linked_env);
    // Here `lib` itself is the link, and `outside` does hold a real `keep`, so following the link
    // would delete `keep/k`.
    std::filesystem::create_directory_symlink(outside, platform::fs::join(linked_env, "lib"));
    const auto before = everything();

    const CapturedLog log;
    ASSERT_TRUE(clear_env_entry_dir(held(env), "lib/link").has_value());
    ASSERT_TRUE(clear_env_entry_dir(held(linked_env), "lib/keep").has_value());
    EXPECT_EQ(everything(), before);
    const std::string not_dir = "Not a directory (os error 20)";
    // The second warning names `lib`, the component where the walk stopped, and not the requested
    // `lib/keep`.
    EXPECT_EQ(log.messages(Level::Warn, clear_target),
              (std::vector<std::string>{
                  fmt::format("failed to read directory entries for `{}/lib/link`: {}", env, not_dir),
                  fmt::format("failed to read directory entries for `{}/lib`: {}", linked_env, not_dir),
              }));
}

} // namespace
} // namespace bundra::env
