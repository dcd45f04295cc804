/*
 * Checks that a directory held open as a root confines what is reached beneath it: links and `..`
 * are followed while they stay below the root and refused with EXDEV where they leave it. The
 * tests act through the held root or a path with links, then look at the tree through plain paths
 * to see where things landed and that `outside` gained nothing. The last test repeats this while
 * another thread keeps swapping a directory for a link, when a path checked first and used
 * afterwards could change in between.
 */
#include "platform/fs/atomic_write.hpp"
#include "platform/fs/held_dir.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/fs/temp_dir.hpp"
#include "tests/unit/platform/link_tree_fixture.hpp"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform::fs {
namespace {

// A root `root` with `root/sub/deep/`, `root/to-sub -> sub`, `root/abs-sub -> <tmp>/root/sub`,
// beside `outside/` holding a victim file; `root/out -> ../outside`, `root/abs-out -> <tmp>/outside`.
class HeldDirTest : public LinkTreeTest {
protected:
    void SetUp() override {
        make_dirs({"root", "root/sub", "root/sub/deep", "outside"});
        ASSERT_TRUE(fs_write(at("outside/victim"), "before").has_value());
        // The second argument is the link's text. A relative one is resolved from the directory
        // the link lies in, so `../outside` in `root` leads to the directory beside it.
        link("root/to-sub", "sub");
        link("root/abs-sub", at("root/sub"));
        link("root/out", "../outside");
        link("root/abs-out", at("outside"));
        auto root = HeldDir::open(at("root"));
        ASSERT_TRUE(root.has_value());
        root_.emplace(std::move(*root));
    }

    std::vector<std::string> names_in(std::string_view dir) const {
        std::vector<std::string> names;
        DIR* listing = ::opendir(at(dir).c_str());
        // A directory that can't be opened looks empty. A comparison with an expected name then
        // fails, but a loop over the names passes without checking anything. Names come in the
        // order readdir gives them, unsorted.
        if (!listing) return names;
        while (const dirent* entry = ::readdir(listing))
            if (std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..")
                names.emplace_back(entry->d_name);
        ::closedir(listing);
        return names;
    }
    std::optional<HeldDir> root_;
};

TEST_F(HeldDirTest, DirectoriesBeneathAreHeldAndEscapesRefused) {
    const struct {
        const char* relative;
        const char* reaches; // the directory held, or nothing when refused with `refused`
        // Compared only in rows without a directory to reach; elsewhere the 0 is a filler.
        int refused;
    } cases[] = {
        {"", "root", 0},
        {"sub/deep", "root/sub/deep", 0},
        {"to-sub/deep", "root/sub/deep", 0},
        {"abs-sub/deep", "root/sub/deep", 0},       // absolute, but below the root
        {"sub/deep/../..", "root", 0},              // climbs back to the root itself
        {"to-sub/..", "root", 0},                   // `..` is physical: the parent of `sub`
        {"..", nullptr, EXDEV},
        {"out", nullptr, EXDEV},
        {"abs-out", nullptr, EXDEV},
        {"sub/../../outside", nullptr, EXDEV},
        {"missing", nullptr, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        auto held = root_->open_dir_beneath(c.relative);
        if (!c.reaches) {
            ASSERT_FALSE(held.has_value());
            EXPECT_EQ(held.error().error().raw_os_error(), c.refused);
            continue;
        }
        ASSERT_TRUE(held.has_value()) << held.error().message();
        EXPECT_EQ(held->location().value(), at(c.reaches));
    }
}

TEST_F(HeldDirTest, MadeDirectoriesStayBeneathTheRoot) {
    // `to-sub` is a link, so both new directories are made in `sub`, and the location shows the
    // path without the link.
    auto made = root_->make_dirs_beneath("to-sub/new/newer");
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->location().value(), at("root/sub/new/newer"));
    for (const char* relative : {"out/planted", "abs-out/planted", "../outside/planted"}) {
        SCOPED_TRACE(relative);
        auto refused = root_->make_dirs_beneath(relative);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().kind(), FsIoError::Kind::MkDir);
        EXPECT_EQ(refused.error().error().raw_os_error(), EXDEV);
    }
    // The refused calls must not leave even a first directory behind before they fail.
    EXPECT_EQ(names_in("outside"), std::vector<std::string>{"victim"});
}

TEST_F(HeldDirTest, EntriesFollowLinksWithinAndRefuseDirectories) {
    // Resolved from `root/sub`, this climbs to `root` and goes down to `sub/deep`. No file
    // `target` is made there: the entry is a held directory and a name, so it can stand for a file
    // yet to be created.
    link("root/sub/file-link", "../sub/deep/target");
    link("root/dot", ".");
    link("root/loop", "loop");
    auto entry = root_->entry_beneath("to-sub/file-link");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->dir.location().value(), at("root/sub/deep"));
    EXPECT_EQ(entry->name, "target");
    EXPECT_TRUE(entry->through_link);
    const struct {
        const char* relative;
        // An entry must not end in a directory: `dot` and `sub/..` both lead to the root itself
        // and get EISDIR just as `sub` does. `out/victim` exists but is refused for where it lies,
        // and `loop` points to itself.
        int refused;
    } refusals[] = {{"dot", EISDIR}, {"sub", EISDIR}, {"sub/..", EISDIR}, {"out/victim", EXDEV}, {"loop", ELOOP}};
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.relative);
        auto refused = root_->entry_beneath(c.relative);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().error().raw_os_error(), c.refused);
    }
}

TEST_F(HeldDirTest, OneNameOperationsNeverFollowLinks) {
    EXPECT_FALSE(root_->open_file("out", O_RDONLY).has_value());
    // A plain open of this directory for reading would succeed; it is refused here because the
    // call takes one name, not a path.
    EXPECT_FALSE(root_->open_file("sub/deep", O_RDONLY).has_value());
    ASSERT_TRUE(root_->make_dirs_beneath("tree/inner").has_value());
    // Removing the tree has to delete this link as an entry; following it would delete the victim.
    link("root/tree/inner/escape", at("outside"));
    ASSERT_TRUE(root_->remove_tree("tree").has_value());
    EXPECT_FALSE(exists("root/tree"));
    EXPECT_EQ(names_in("outside"), std::vector<std::string>{"victim"});
    // The link itself is described, not the directory it leads to. For an absent name the call
    // succeeds with an empty optional, hence the two steps in the next check.
    EXPECT_EQ(root_->status("out").value()->type, Metadata::Type::Symlink);
    EXPECT_FALSE(root_->status("absent").value().has_value());
}

// A writer racing another thread that swaps `root/shared` between a directory and a link to
// `outside`: every write lands in the held directory or is refused; nothing appears outside.
TEST_F(HeldDirTest, SwappingADirectoryForALinkNeverRedirectsAWrite) {
    ASSERT_TRUE(fs_create_dir(at("root/shared")).has_value());
    ASSERT_TRUE(fs_create_dir(at("root/app")).has_value());
    link("root/app/file", "../shared/file");
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        const std::string shared = at("root/shared");
        const std::string parked = at("root/parked");
        const std::string link_path = at("root/shared-link");
        // Each round parks the directory, gives its name to the link, then removes the link and
        // puts the directory back. Between the renames `shared` names nothing, so a write may also
        // fail for that reason. `stop` is read only between rounds.
        while (!stop.load()) {
            ::symlink(at("outside").c_str(), link_path.c_str());
            ::rename(shared.c_str(), parked.c_str());
            ::rename(link_path.c_str(), shared.c_str());
            ::unlink(link_path.c_str());
            ::rename(shared.c_str(), link_path.c_str());
            ::unlink(link_path.c_str());
            ::rename(parked.c_str(), shared.c_str());
        }
    });
    // The file's link leads to `root/shared`, which lies outside `root/app` and below the second
    // root only.
    const std::vector<std::string> roots{at("root/app"), at("root")};
    int written = 0;
    for (int run = 0; run < 400; ++run)
        if (fs_write_atomic_through_links(at("root/app/file"), "after", roots).has_value()) ++written;
    stop = true;
    // The join comes before the checks, which would otherwise list directories still being
    // renamed. A running std::thread must also not be destroyed unjoined, as that ends the
    // process, so no fatal assertion may stand between its start and this line.
    swapper.join();
    // If all 400 writes were refused, the checks below would pass without having tested a write.
    EXPECT_GT(written, 0);
    EXPECT_EQ(names_in("outside"), std::vector<std::string>{"victim"});
    for (const char* dir : {"root/shared", "root/parked", "root/app"})
        for (const auto& name : names_in(dir))
            EXPECT_TRUE(name == "file") << dir << "/" << name; // no temporary file left behind
    EXPECT_EQ(fs_read_to_string(at("outside/victim")).value(), "before");
}

} // namespace
} // namespace platform::fs
