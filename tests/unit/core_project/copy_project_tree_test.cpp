#include "core/project/copy_project_tree.hpp"
#include "core/project/dir_copy_recursive.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace bundra::project {
namespace {

namespace fs = platform::fs;

class CopyProjectTreeTest : public ::testing::Test {
protected:
    std::string make_tree(std::string_view name, std::string_view content) const {
        const std::string root = fs::join(base(), name);
        EXPECT_TRUE(fs::fs_create_dir_all(fs::join(root, "src")));
        EXPECT_TRUE(fs::fs_write(fs::join(root, "src/a.sysml"), content));
        return root;
    }
    static std::string content_of(const std::string& tree) {
        auto text = fs::fs_read_to_string(fs::join(tree, "src/a.sysml"));
        return text ? *text : "<missing>";
    }
    virtual std::string base() const { return dir_.path(); }

    fs::TempDir dir_ = fs::TempDir::create().value();
};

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
    const std::string unplaceable = fs::join(base(), "no/such/dir/installed_b");

    const auto failed = copy_project_tree({{new_a, old_a}, {new_b, unplaceable}});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().error.kind(), fs::FsIoError::Kind::Move);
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
    saved ? ::setenv("TMPDIR", saved, 1) : ::unsetenv("TMPDIR");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().error.kind(), fs::FsIoError::Kind::MkTempDir);
    EXPECT_EQ(content_of(new_a), "new a");
}

// Trees on another device than the work area: every move there is a copy.
class CrossDeviceTest : public CopyProjectTreeTest {
protected:
    void SetUp() override {
        struct stat shm {
        }, tmp{};
        if (::stat("/dev/shm", &shm) != 0 || ::stat(fs::system_temp_dir().c_str(), &tmp) != 0 ||
            shm.st_dev == tmp.st_dev)
            GTEST_SKIP() << "no second device for the trees";
        other_ = fs::TempDir::create("/dev/shm").value();
    }
    std::string base() const override { return other_->path(); }

    std::optional<fs::TempDir> other_;
};

TEST_F(CrossDeviceTest, MovesCopyTheTreeAndLinksArriveAsFiles) {
    const auto tree = make_tree("tree", "a");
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
    ASSERT_EQ(::symlink(fs::join(new_b, "src").c_str(), fs::join(new_b, "zz_dir_link").c_str()), 0);

    const auto failed = copy_project_tree({{new_a, fs::join(base(), "t_a")}, {new_b, fs::join(base(), "t_b")}});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().error.kind(), fs::FsIoError::Kind::CopyFile);
    EXPECT_FALSE(failed.error().restore_error) << failed.error().restore_error->message();
    EXPECT_EQ(content_of(new_a), "new a");
    EXPECT_EQ(content_of(new_b), "new b");
    EXPECT_FALSE(fs::fs_metadata(fs::join(base(), "t_a")));
}

} // namespace
} // namespace bundra::project
