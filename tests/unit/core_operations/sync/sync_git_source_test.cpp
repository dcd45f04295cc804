#include "core/operations/sync/sync_storages.hpp"

#include <gtest/gtest.h>

namespace bundra::operations {
namespace {

// A lockfile's git sources are the user's own, a repository of this machine included (a
// downloaded project's local usages never reach a lock). Nothing is cloned on opening.
TEST(SyncGitSource, LockfileUrlsOpenWithoutCloningAndBadOnesFail) {
    EXPECT_TRUE(open_sync_remote_git(GitSyncStorage{}, lock::Source::RemoteGit{"file:///srv/own.git"}));
    EXPECT_TRUE(open_sync_remote_git(GitSyncStorage{}, lock::Source::RemoteGit{"https://git.example/x.git"}));
    const auto refused = open_sync_remote_git(GitSyncStorage{}, lock::Source::RemoteGit{"not a url"});
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().message().starts_with(
        "failed to download git project from not a url: failed to parse git URL `not a url`: "))
        << refused.error().message();
}

} // namespace
} // namespace bundra::operations
