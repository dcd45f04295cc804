#include "core/commands/sync_storages.hpp"

#include <gtest/gtest.h>

namespace bundra::commands {
namespace {

// A lockfile is written by whoever made the project: its git sources may not point git at a
// repository of this machine. Nothing is cloned.
TEST(SyncGitSource, LockfileUrlsMayNotUseTheFileTransport) {
    const auto refused = open_sync_remote_git(GitSyncStorage{}, lock::Source::RemoteGit{"file:///srv/private.git"});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(),
              "failed to download git project from file:///srv/private.git: git fetch from `file:///srv/private.git` "
              "failed: the `file` transport is used only for repositories the user names; this URL comes from a "
              "lockfile or an index");
    EXPECT_TRUE(open_sync_remote_git(GitSyncStorage{}, lock::Source::RemoteGit{"https://git.example/x.git"}));
}

} // namespace
} // namespace bundra::commands
