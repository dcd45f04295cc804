/*
 * Checks directories that are filled under a temporary name and then either published under a
 * final one or removed with all they hold. It also checks the sweep that clears away stages left
 * by processes that ended early, which passes over any that are locked. The last tests cover the
 * areas that decide where temporary directories go when no parent is given. Inner braces matter
 * throughout: leaving them runs the destructors whose effect the next lines examine.
 */
#include "platform/fs/stage_dir.hpp"

#include "link_tree_fixture.hpp"
#include "platform/fs/path.hpp"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <vector>

namespace platform::fs {
namespace {

// Seven characters, followed in a stage's name by a tail of six, so a full name has thirteen.
constexpr std::string_view kPrefix = ".stage-";

class StageDirTest : public LinkTreeTest {
protected:
    // `env` is where stages are made. `outside` is the target of links planted in and beside them,
    // and its content must survive every removal.
    void SetUp() override { make_dirs({"env", "outside"}); }

    // Opens the directory anew on each call, so each caller gets a handle of its own to give away.
    // The check is an EXPECT because GoogleTest's ASSERT macros work only in functions returning
    // void.
    HeldDir env() const {
        auto held = HeldDir::open(at("env"));
        EXPECT_TRUE(held.has_value());
        return std::move(*held);
    }

    void write(std::string_view relative) const { ASSERT_TRUE(fs_write(at(relative), "x").has_value()) << relative; }
};

TEST_F(StageDirTest, ANewStageIsNamedByItsPrefixAndGoesWithEverythingInIt) {
    std::string name;
    {
        auto stage = StageDir::create(env(), kPrefix);
        ASSERT_TRUE(stage.has_value());
        name = stage->name();
        EXPECT_EQ(name.size(), kPrefix.size() + 6);
        EXPECT_TRUE(name.starts_with(kPrefix));
        EXPECT_EQ(stage->path(), at("env/" + name));
        ASSERT_TRUE(stage->dir().make_dir("copy").has_value());
        write("env/" + name + "/copy/file");
        // Removal must delete this link itself and not walk through it, or `outside/kept` would be
        // lost.
        link("env/" + name + "/out", at("outside"));
        write("outside/kept");
        // Moved, it is removed once, by its new owner.
        StageDir moved = std::move(*stage);
        // Moving changes only the owner: the directory is still there under the same name until
        // the scope ends.
        EXPECT_EQ(names_in("env"), std::vector<std::string>{name});
    }
    EXPECT_TRUE(names_in("env").empty());
    EXPECT_EQ(names_in("outside"), std::vector<std::string>{"kept"});
}

TEST_F(StageDirTest, APublishedStageIsKeptUnderItsNameAndNeverReplacesAnything) {
    ASSERT_TRUE(fs_create_dir(at("env/taken")).has_value());
    {
        auto stage = StageDir::create(env(), kPrefix);
        ASSERT_TRUE(stage.has_value());
        write("env/" + stage->name() + "/env.toml");
        // `taken` is an empty directory, which a plain POSIX `rename` would silently replace.
        // EEXIST shows that publishing refuses any existing name.
        auto refused = stage->publish("taken");
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().raw_os_error(), EEXIST);
        // A refused publish leaves the stage usable, so the same object can try again under
        // another name.
        ASSERT_TRUE(stage->publish("made").has_value());
        EXPECT_EQ(stage->path(), at("env/made"));
    }
    EXPECT_EQ(names_in("env"), (std::vector<std::string>{"made", "taken"}));
    EXPECT_EQ(names_in("env/made"), std::vector<std::string>{"env.toml"});
}

TEST_F(StageDirTest, OnlyStagesNoProcessHoldsAreRemovedAndNothingElse) {
    // Has to stay in scope until the names are compared, since its destructor would remove the
    // directory.
    auto live = StageDir::create(env(), kPrefix);
    ASSERT_TRUE(live.has_value());
    // Left by a killed process: unlocked, with files, a link out and a folder in it.
    ASSERT_TRUE(fs_create_dir_all(at("env/.stage-Abc123/copy/deep")).has_value());
    write("env/.stage-Abc123/copy/deep/file");
    link("env/.stage-Abc123/out", at("outside"));
    write("outside/kept");
    // Not stages: a link and a file of a stage's name, other names, the prefix with other tails.
    link("env/.stage-Link01", at("outside"));
    write("env/.stage-File01");
    // Only a tail of exactly six letters or digits marks a stage. These have none, three, seven,
    // or six with a dot among them, and `lib` lacks the prefix.
    for (const char* user : {"env/.stage-", "env/.stage-abc", "env/.stage-abc1234", "env/.stage-ab.123", "env/lib"})
        ASSERT_TRUE(fs_create_dir(at(user)).has_value()) << user;

    remove_abandoned_stages(env(), kPrefix);

    std::vector<std::string> expected{".stage-", ".stage-File01", ".stage-Link01", ".stage-ab.123",
                                      ".stage-abc", ".stage-abc1234", "lib", live->name()};
    // The live stage's tail differs from run to run, so its place in the order is not known
    // beforehand.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in("env"), expected);
    EXPECT_EQ(names_in("outside"), std::vector<std::string>{"kept"});
}

TEST_F(StageDirTest, AStageLockedElsewhereIsNotSwept) {
    ASSERT_TRUE(fs_create_dir(at("env/.stage-Held01")).has_value());
    // Another open of the directory (as another process's would be) holds the lock.
    const int other = ::open(at("env/.stage-Held01").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // A `flock` lock belongs to one open of the directory, not to the process, so the sweep's own
    // open conflicts with it even though both happen in this process.
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    remove_abandoned_stages(env(), kPrefix);
    EXPECT_EQ(names_in("env"), std::vector<std::string>{".stage-Held01"});
    ::close(other);
    // Closing the descriptor released the lock. Nothing else changed, so the lock alone had spared
    // the directory.
    remove_abandoned_stages(env(), kPrefix);
    EXPECT_TRUE(names_in("env").empty());
}

TEST_F(StageDirTest, TemporaryDirectoriesGoIntoTheInnermostAreaOfTheirThread) {
    const auto parent_of = [](const TempDir& dir) { return std::string(parent(dir.path()).value()); };
    {
        TempDirArea outer(at("env"));
        auto in_outer = TempDir::create();
        ASSERT_TRUE(in_outer.has_value());
        EXPECT_EQ(parent_of(*in_outer), at("env"));
        {
            TempDirArea inner(at("outside"));
            auto in_inner = TempDir::create();
            // A parent that is given outright wins over the innermost area.
            auto named = TempDir::create(at("env"));
            ASSERT_TRUE(in_inner.has_value() && named.has_value());
            EXPECT_EQ(parent_of(*in_inner), at("outside"));
            EXPECT_EQ(parent_of(*named), at("env"));
        }
        // With the inner area gone the outer one applies again, so areas nest like a stack.
        auto again = TempDir::create();
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(parent_of(*again), at("env"));
    }
    auto system = TempDir::create();
    ASSERT_TRUE(system.has_value());
    // Joining a name and taking the parent puts the system directory through the same path
    // functions as the value it is compared with.
    EXPECT_EQ(parent_of(*system), parent(join(system_temp_dir(), "x")).value());
}

// An area made on demand is made once, on its thread's first ask; one that cannot be made leaves
// the work to the area around it; one never asked for is never made.
TEST_F(StageDirTest, AnAreaMadeOnDemandIsMadeOnceWhenFirstAskedFor) {
    const auto parent_of = [](const TempDir& dir) { return std::string(parent(dir.path()).value()); };
    int made = 0;
    const TempDirArea outer(at("env"));
    {
        // The comma operator counts the call and then yields the path, so `made` shows exactly
        // when the area was asked for.
        const TempDirArea lazy([&] { return ++made, at("outside"); });
        EXPECT_EQ(made, 0);
        auto first = TempDir::create();
        auto second = TempDir::create();
        ASSERT_TRUE(first.has_value() && second.has_value());
        EXPECT_EQ(parent_of(*first), at("outside"));
        EXPECT_EQ(parent_of(*second), at("outside"));
        EXPECT_EQ(made, 1);
    }
    {
        // An empty string is how the callback says that no area could be made. The call is still
        // counted.
        const TempDirArea failing([&] { return ++made, std::string(); });
        auto fallen_back = TempDir::create();
        ASSERT_TRUE(fallen_back.has_value());
        EXPECT_EQ(parent_of(*fallen_back), at("env"));
    }
    {
        const TempDirArea unused([&] { return ++made, at("outside"); });
    }
    // One call from `lazy`, one from `failing` and none from `unused`.
    EXPECT_EQ(made, 2);
}

} // namespace
} // namespace platform::fs
