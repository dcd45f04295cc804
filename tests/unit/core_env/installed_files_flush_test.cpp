#include "core/env/installed_files_flush.hpp"

#include "core/env/copy_flush_targets.hpp"
#include "tests/unit/core_env/env_fixture.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace bundra::env {
namespace {

using testing::EnvDir;
using testing::exists;
using testing::read_file;
using testing::write_file;

// A copy below `lib` as the install leaves it: `files` members, one of them in a nested folder.
void make_copy(const EnvDir& dir, const std::string& relative, int files) {
    const std::string copy = dir.path(relative);
    write_file(platform::fs::join(copy, "deep/er"), "nested.sysml", "package N;");
    for (int i = 1; i < files; ++i)
        write_file(copy, "m" + std::to_string(i) + ".sysml", "package M" + std::to_string(i) + ";");
}

struct FlushCase {
    const char* name;
    int files;         // members of the placed copy
    bool link_inside;  // the copy holds a link to a file outside the environment
    bool taken_out;    // the copy was removed again before the flush
    bool second_place; // a second copy placed outside `lib`
};

// Small copies are flushed one by one, large ones with their whole file system; neither follows
// a link out, minds a copy gone since, nor changes what the copies hold. A second flush has
// nothing left to do.
TEST(InstalledFilesFlush, FlushesWhatWasPlacedWhateverItsShape) {
    const std::vector<FlushCase> cases = {
        {"one file", 1, false, false, false},       {"a few with a link out", 5, true, false, false},
        {"taken out again", 3, false, true, false}, {"beyond one by one", 200, false, false, false},
        {"two places", 2, false, false, true},
    };
    for (const FlushCase& c : cases) {
        SCOPED_TRACE(c.name);
        EnvDir dir;
        LocalDirectoryEnvironment env = dir.open();
        make_copy(dir, "lib/p_1", c.files);
        const std::string outside = platform::fs::join(dir.base(), "outside.txt");
        write_file(dir.base(), "outside.txt", "kept");
        if (c.link_inside) {
            ASSERT_EQ(::symlink(outside.c_str(), dir.path("lib/p_1/out.sysml").c_str()), 0);
        }
        if (c.second_place) make_copy(dir, "other/q_1", 2);

        EnvManifestStage stage(env);
        stage.placed({"lib/p_1", false});
        if (c.second_place) stage.placed({"other/q_1", true});
        if (c.taken_out) {
            ASSERT_TRUE(std::filesystem::remove_all(dir.path("lib/p_1")) > 0);
        }

        const auto flushed = flush_installed_files(stage);
        ASSERT_TRUE(flushed.has_value()) << platform::format_error_chain(flushed.error());
        EXPECT_TRUE(stage.take_placed().empty());
        EXPECT_EQ(read_file(outside), "kept");
        if (!c.taken_out) {
            EXPECT_EQ(read_file(dir.path("lib/p_1/deep/er/nested.sysml")), "package N;");
            EXPECT_EQ(exists(dir.path("lib/p_1/m1.sysml")), c.files > 1);
        }
        EXPECT_TRUE(flush_installed_files(stage).has_value());
    }
}

// Another sync may replace a copy and remove the one being gathered between its opening and its
// listing; what is gone needs no flush. A copy that stays is gathered whole, up to the bound.
TEST(InstalledFilesFlush, GathersACopyUnlessRemovedOnceOpened) {
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed once opened" : "stays");
        EnvDir dir;
        make_copy(dir, "lib/p_1", 3);
        platform::fs::File opened(::open(dir.path("lib/p_1").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(opened.is_open());
        if (removed) {
            ASSERT_TRUE(std::filesystem::remove_all(dir.path("lib/p_1")) > 0);
        }

        CopyFlushTargets targets(64);
        const auto gathered = targets.gather_dir(std::move(opened), dir.path("lib/p_1"), 0);
        ASSERT_TRUE(gathered.has_value()) << platform::format_error_chain(gathered.error());
        // The copy, its two folders, its nested member and two more.
        EXPECT_EQ(targets.targets().size(), removed ? 0u : 6u);
        EXPECT_FALSE(targets.too_many());
    }
}

// Under a low limit of open files only a few gathered are held at once, the others flushed and
// closed as the gathering goes on; the bound on all gathered still tells a large copy.
TEST(InstalledFilesFlush, HoldsNoMoreOpenThanAllowed) {
    struct Case {
        std::size_t most, held_most, left_held;
        bool too_many;
    };
    // The copy, its two folders, its nested member and two more: six in all. Where all may be held,
    // none is flushed before the gathering ends, so a large copy costs no flush one by one.
    for (const Case& c : {Case{64, 4, 2, false}, Case{64, 1, 0, false}, Case{5, 2, 1, true}, Case{5, 5, 5, true},
                          Case{6, 6, 6, false}}) {
        SCOPED_TRACE(::testing::Message() << c.held_most << " held of " << c.most);
        EnvDir dir;
        make_copy(dir, "lib/p_1", 3);
        platform::fs::File opened(::open(dir.path("lib/p_1").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        CopyFlushTargets targets(c.most, c.held_most);
        const auto gathered = targets.gather_dir(std::move(opened), dir.path("lib/p_1"), 0);
        ASSERT_TRUE(gathered.has_value()) << platform::format_error_chain(gathered.error());
        EXPECT_EQ(targets.targets().size(), c.left_held);
        EXPECT_EQ(targets.too_many(), c.too_many);
        EXPECT_TRUE(targets.flush_held().has_value());
        EXPECT_TRUE(targets.targets().empty());
    }
}

} // namespace
} // namespace bundra::env
