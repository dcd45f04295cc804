/*
 * Exercises moving a batch of project trees to their targets as one unit: either each tree
 * arrives, or sources and former targets are put back. The base fixture builds small trees below
 * `base()`, and the derived fixtures override that function to put trees on another device than
 * the work area, where a rename cannot work and contents must be copied. Failures are provoked
 * with a missing parent directory, a missing temporary directory, a link to a directory or a
 * sealed directory. The tests then inspect the error and what is left on disk. The work area
 * follows TMPDIR, so tests that redirect it do so before the call.
 */
#include "core/project/copy_project_tree.hpp"
#include "core/project/dir_copy_recursive.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/temp_dir.hpp"
#include "tests/support/unprivileged_child.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace bundra::project {
namespace {

namespace fs = platform::fs;

class CopyProjectTreeTest : public ::testing::Test {
protected:
    // Builds below the virtual `base()`, so the same helper puts trees on whichever device the
    // running fixture chose.
    std::string make_tree(std::string_view name, std::string_view content) const {
        return make_tree_in(base(), name, content);
    }
    static std::string make_tree_in(const std::string& parent, std::string_view name, std::string_view content) {
        const std::string root = fs::join(parent, name);
        EXPECT_TRUE(fs::fs_create_dir_all(fs::join(root, "src")));
        EXPECT_TRUE(fs::fs_write(fs::join(root, "src/a.sysml"), content));
        return root;
    }
    // Gives a marker instead of failing when the file cannot be read, so a lost tree shows up as a
    // plain mismatch in the comparison.
    static std::string content_of(const std::string& tree) {
        auto text = fs::fs_read_to_string(fs::join(tree, "src/a.sysml"));
        return text ? *text : "<missing>";
    }
    virtual std::string base() const { return dir_.path(); }

    fs::TempDir dir_ = fs::TempDir::create().value();
};

// Covers both kinds of target in one batch: one already holds a tree, the other does not exist
// yet. The sources must be gone afterwards, since this is a move.
TEST_F(CopyProjectTreeTest, PlacesSourcesAndReplacesExistingTargets) {
    const auto new_a = make_tree("new_a", "new a");
    const auto new_b = make_tree("new_b", "new b");
    const auto old_a = make_tree("installed_a", "old a");
    const std::string free_b = fs::join(base(), "installed_b");

    ASSERT_TRUE(copy_project_tree({{new_a, old_a}, {new_b, free_b}}));
    EXPECT_EQ(content_of(old_a), "new a");
    EXPECT_EQ(content_of(free_b), "new b");
    EXPECT_FALSE(fs::fs_metadata(new_a));
    EXPECT_FALSE(fs::fs_metadata(new_b));
}

TEST_F(CopyProjectTreeTest, AFailedPlacementPutsEverythingBack) {
    const auto new_a = make_tree("new_a", "new a");
    const auto new_b = make_tree("new_b", "new b");
    const auto old_a = make_tree("installed_a", "old a");
    // The parent directories do not exist, so a rename to this path fails. The pair comes second
    // so that the batch also has a valid replacement, whose old tree must survive.
    const std::string unplaceable = fs::join(base(), "no/such/dir/installed_b");

    const auto failed = copy_project_tree({{new_a, old_a}, {new_b, unplaceable}});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().error.kind(), fs::FsIoError::Kind::Move);
    // An empty `restore_error` means that undoing itself met no failure; the contents checked
    // below confirm it.
    EXPECT_FALSE(failed.error().restore_error);
    EXPECT_EQ(content_of(new_a), "new a");
    EXPECT_EQ(content_of(new_b), "new b");
    EXPECT_EQ(content_of(old_a), "old a");
}

TEST_F(CopyProjectTreeTest, NoWorkAreaTouchesNothing) {
    const auto new_a = make_tree("new_a", "new a");
    const char* saved = std::getenv("TMPDIR");
    ::setenv("TMPDIR", fs::join(base(), "missing").c_str(), 1);
    const auto failed = copy_project_tree({{new_a, fs::join(base(), "target")}});
    // Comes before the first ASSERT, because a failing ASSERT returns from the test at once and
    // would leave the changed TMPDIR to later tests in this process.
    saved ? ::setenv("TMPDIR", saved, 1) : ::unsetenv("TMPDIR");
    ASSERT_FALSE(failed);
    // The work area is created below TMPDIR, whose directory is missing here, so the call fails
    // before it moves a tree.
    EXPECT_EQ(failed.error().error.kind(), fs::FsIoError::Kind::MkTempDir);
    EXPECT_EQ(content_of(new_a), "new a");
}

// Trees on another device than the work area: every move there is a copy.
class CrossDeviceTest : public CopyProjectTreeTest {
protected:
    void SetUp() override {
        struct stat shm {
        }, tmp{};
        // Differing `st_dev` values prove two file systems. The test is skipped when either path
        // cannot be examined or both lie on one device, as the moves would then be plain renames.
        if (::stat("/dev/shm", &shm) != 0 || ::stat(fs::system_temp_dir().c_str(), &tmp) != 0 ||
            shm.st_dev == tmp.st_dev)
            GTEST_SKIP() << "no second device for the trees";
        other_ = fs::TempDir::create("/dev/shm").value();
    }
    std::string base() const override { return other_->path(); }

    // Stays empty when SetUp skips. `base()` dereferences it without a check, so it may be called
    // only after SetUp has filled it.
    std::optional<fs::TempDir> other_;
};

TEST_F(CrossDeviceTest, MovesCopyTheTreeAndLinksArriveAsFiles) {
    const auto tree = make_tree("tree", "a");
    // The link holds an absolute path into the source tree, which the move removes. Reading "a"
    // through the moved name therefore proves that the content was copied, since a copied link
    // would dangle.
    ASSERT_EQ(::symlink(fs::join(tree, "src/a.sysml").c_str(), fs::join(tree, "link.sysml").c_str()), 0);
    const auto target = fs::join(dir_.path(), "moved");
    ASSERT_TRUE(dir_copy_recursive(tree, target));
    EXPECT_FALSE(fs::fs_metadata(tree));
    EXPECT_EQ(fs::fs_read_to_string(fs::join(target, "link.sysml")).value(), "a");
}

// A copy that fails half-way leaves a partial tree behind; undoing must remove it rather than
// take it for the moved tree and carry it back over the intact source.
TEST_F(CrossDeviceTest, AHalfCopiedTreeIsNotMistakenForAMovedOne) {
    const auto new_a = make_tree("new_a", "new a");
    const auto new_b = make_tree("new_b", "new b");
    // A link to a directory cannot be copied as a file, so copying this tree fails with CopyFile,
    // while `new_a` has nothing that stops it.
    ASSERT_EQ(::symlink(fs::join(new_b, "src").c_str(), fs::join(new_b, "zz_dir_link").c_str()), 0);

    const auto failed = copy_project_tree({{new_a, fs::join(base(), "t_a")}, {new_b, fs::join(base(), "t_b")}});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().error.kind(), fs::FsIoError::Kind::CopyFile);
    EXPECT_FALSE(failed.error().restore_error) << failed.error().restore_error->message();
    EXPECT_EQ(content_of(new_a), "new a");
    EXPECT_EQ(content_of(new_b), "new b");
    EXPECT_FALSE(fs::fs_metadata(fs::join(base(), "t_a")));
}

// The tree is copied across devices, then removing the source fails part-way (a directory the
// unprivileged user may not change): the only complete copy is kept and the failure says where.
TEST_F(CrossDeviceTest, ACompleteCopyIsKeptWhenTheSourceCannotBeRemoved) {
    namespace perms = std::filesystem;
    const auto tree = make_tree("tree", "a");
    ASSERT_TRUE(fs::fs_create_dir_all(fs::join(tree, "sealed")));
    ASSERT_TRUE(fs::fs_write(fs::join(tree, "sealed/x"), "x"));
    // The child runs as another user and must be able to create and remove entries in these
    // directories, including the work area below `dir_`. Only `sealed` is meant to stop it.
    for (const std::string& dir : {base(), tree, fs::join(tree, "src"), dir_.path()})
        perms::permissions(dir, perms::perms::all);
    // Read and search permission let the child copy `sealed/x`; the missing write permission keeps
    // it from deleting that file. So the copy completes and only the removal fails.
    perms::permissions(fs::join(tree, "sealed"), perms::perms::owner_read | perms::perms::owner_exec |
                                                     perms::perms::others_read | perms::perms::others_exec);
    const auto target = fs::join(base(), "placed");

    const auto out = quarve::test::output_of_unprivileged([&] {
        ::setenv("TMPDIR", dir_.path().c_str(), 1);
        const auto failed = copy_project_tree({{tree, target}});
        if (failed) return std::string("succeeded");
        // Packs three answers into the one string the child hands back, a line for each, with "-"
        // for an absent path. The message goes last because the parser takes all the remaining
        // text as the message.
        return failed.error().complete_copy.value_or("-") + "\n" + failed.error().kept_work_area.value_or("-") + "\n" +
               failed.error().error.message();
    });
    // Write permission returns before any assertion can leave the test, so that the temporary
    // directory can be deleted with its contents.
    perms::permissions(fs::join(tree, "sealed"), perms::perms::owner_all);
    ASSERT_TRUE(out);
    // For "/t/src_0\n/t\nfailed to remove", `first` is 8 and `second` is 11, giving the copy
    // "/t/src_0" and the area "/t". Without a newline, `first + 1` wraps to 0 and the second
    // search fails too, so the assertion below prints the text.
    const std::size_t first = out->find('\n'), second = out->find('\n', first + 1);
    ASSERT_NE(second, std::string::npos) << *out;
    const std::string copy = out->substr(0, first), area = out->substr(first + 1, second - first - 1);
    EXPECT_TRUE(out->substr(second + 1).starts_with("failed to remove")) << *out;
    // The kept copy lies in the work area under the index of its pair in the batch, here 0.
    EXPECT_EQ(copy, fs::join(area, "src_0"));
    EXPECT_EQ(content_of(copy), "a");
    EXPECT_EQ(fs::fs_read_to_string(fs::join(copy, "sealed/x")).value(), "x");
    EXPECT_FALSE(fs::fs_metadata(target));
}

// Installing where the temporary directory is a memory file system: the new trees and the work
// area live there, the installed targets on disk below the working directory (the build tree when
// run by ctest), so every move but the setting aside crosses devices.
class TmpfsWorkAreaTest : public CopyProjectTreeTest {
protected:
    void SetUp() override {
        const std::string cwd = std::filesystem::current_path().string();
        struct stat shm {
        }, disk{};
        if (::stat("/dev/shm", &shm) != 0 || ::stat(cwd.c_str(), &disk) != 0 || shm.st_dev == disk.st_dev)
            GTEST_SKIP() << "the working directory is on the memory file system";
        targets_ = fs::TempDir::create(cwd).value();
        new_trees_ = fs::TempDir::create("/dev/shm").value();
        tmpdir_ = fs::TempDir::create("/dev/shm").value();
        if (const char* old = std::getenv("TMPDIR")) saved_tmpdir_ = old;
        ::setenv("TMPDIR", tmpdir_->path().c_str(), 1);
    }
    void TearDown() override {
        // TearDown runs after a skipped SetUp too. An empty `tmpdir_` means TMPDIR was never
        // changed, so there is nothing to restore.
        if (!tmpdir_) return;
        saved_tmpdir_ ? ::setenv("TMPDIR", saved_tmpdir_->c_str(), 1) : ::unsetenv("TMPDIR");
    }
    std::string base() const override { return targets_->path(); }
    std::string make_new_tree(std::string_view name, std::string_view content) const {
        return make_tree_in(new_trees_->path(), name, content);
    }
    // An installed tree with a file that the new version no longer has.
    std::string make_installed_tree(std::string_view name, std::string_view content) const {
        const std::string tree = make_tree(name, content);
        EXPECT_TRUE(fs::fs_write(fs::join(tree, "only_old.txt"), "old"));
        return tree;
    }
    // Counts the entries below the redirected TMPDIR, which starts out empty, so 0 means that the
    // call removed its work area.
    std::size_t work_areas_left() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(tmpdir_->path()), {}));
    }

    std::optional<fs::TempDir> targets_, new_trees_, tmpdir_;
    std::optional<std::string> saved_tmpdir_;
};

TEST_F(TmpfsWorkAreaTest, ReplacesTheInstalledTreesOnDisk) {
    const auto new_a = make_new_tree("new_a", "new a");
    const auto new_b = make_new_tree("new_b", "new b");
    const auto installed_a = make_installed_tree("installed_a", "old a");
    const auto free_b = fs::join(base(), "installed_b");

    const auto moved = copy_project_tree({{new_a, installed_a}, {new_b, free_b}});
    ASSERT_TRUE(moved) << moved.error().error.message();
    EXPECT_EQ(content_of(installed_a), "new a");
    // The old tree must be replaced as a whole; merging the new files into it would leave this one
    // behind.
    EXPECT_FALSE(fs::fs_metadata(fs::join(installed_a, "only_old.txt")));
    EXPECT_EQ(content_of(free_b), "new b");
    EXPECT_FALSE(fs::fs_metadata(new_a));
    EXPECT_FALSE(fs::fs_metadata(new_b));
    EXPECT_EQ(work_areas_left(), 0u);
}

// The second tree cannot be copied onto the disk (a link to a directory), after the first was
// placed and both installed trees were copied aside: everything goes back where it was.
TEST_F(TmpfsWorkAreaTest, AFailureHalfWayRestoresTheInstalledTrees) {
    const auto new_a = make_new_tree("new_a", "new a");
    const auto new_b = make_new_tree("new_b", "new b");
    const auto link = fs::join(new_b, "zz_dir_link");
    ASSERT_EQ(::symlink(fs::join(new_b, "src").c_str(), link.c_str()), 0);
    const auto installed_a = make_installed_tree("installed_a", "old a");
    const auto installed_b = make_installed_tree("installed_b", "old b");

    const auto failed = copy_project_tree({{new_a, installed_a}, {new_b, installed_b}});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().error.kind(), fs::FsIoError::Kind::CopyFile) << failed.error().error.message();
    EXPECT_NE(failed.error().error.message().find(fs::join(installed_b, "zz_dir_link")), std::string::npos)
        << failed.error().error.message(); // it failed placing the second tree
    EXPECT_FALSE(failed.error().restore_error) << failed.error().restore_error->message();
    EXPECT_EQ(content_of(installed_a), "old a");
    EXPECT_EQ(content_of(installed_b), "old b");
    // The new trees have no such file, so finding it shows that the installed trees themselves
    // came back.
    EXPECT_TRUE(fs::fs_metadata(fs::join(installed_a, "only_old.txt")));
    EXPECT_TRUE(fs::fs_metadata(fs::join(installed_b, "only_old.txt")));
    EXPECT_EQ(content_of(new_a), "new a");
    EXPECT_EQ(content_of(new_b), "new b");
    // The link must still be a link: a source restored by copying file contents would not have
    // kept it.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(work_areas_left(), 0u);
}

} // namespace
} // namespace bundra::project
