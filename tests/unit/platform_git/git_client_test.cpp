#include "platform/git/git_client.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/fs/temp_dir.hpp"
#include "platform/process/subprocess.hpp"

#include <gtest/gtest.h>

namespace platform::git {
namespace {

using process::run_process;

class GitClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A real repository with two commits; only the newest one should arrive.
        const std::string repo = origin();
        ASSERT_TRUE(fs::fs_create_dir(repo).has_value());
        git(repo, {"init", "-q", "-b", "main"});
        ASSERT_TRUE(fs::fs_write(repo + "/.project.json", "{\"name\":\"old\"}").has_value());
        git(repo, {"add", "."});
        git(repo, {"commit", "-q", "-m", "first"});
        ASSERT_TRUE(fs::fs_write(repo + "/.project.json", "{\"name\":\"new\"}").has_value());
        git(repo, {"commit", "-q", "-am", "second"});
    }

    void git(const std::string& dir, std::vector<std::string> args) {
        std::vector<std::string> argv{"git", "-c", "user.name=t", "-c", "user.email=t@example.invalid"};
        argv.insert(argv.end(), args.begin(), args.end());
        process::ProcessOptions options;
        options.working_dir = dir;
        ASSERT_EQ(run_process(argv, options)->exit_code, 0);
    }
    std::string origin() const { return tmp_.path() + "/origin"; }
    std::string clone_dir() {
        const std::string dir = tmp_.path() + "/clone";
        EXPECT_TRUE(fs::fs_create_dir_all(dir).has_value());
        return dir;
    }

    fs::TempDir tmp_ = fs::TempDir::create().value();
    GitClient client_;
};

TEST_F(GitClientTest, ShallowCloneOfTheRemoteHead) {
    const std::string dir = clone_dir();
    ASSERT_TRUE(client_.init(dir).has_value());
    ASSERT_TRUE(client_.fetch_head_shallow(dir, "file://" + origin()).has_value());
    ASSERT_TRUE(client_.checkout_fetched(dir).has_value());
    EXPECT_EQ(fs::fs_read_to_string(dir + "/.project.json").value(), "{\"name\":\"new\"}");
    EXPECT_TRUE(fs::fs_is_dir(dir + "/.git").value());
    const auto count = run_process({"git", "-C", dir, "rev-list", "--count", "HEAD"}).value();
    EXPECT_EQ(count.out, "1\n");
}

TEST_F(GitClientTest, UrlsAreNeverOptionsAndOnlyPlainTransportsRun) {
    const std::string dir = clone_dir();
    ASSERT_TRUE(client_.init(dir).has_value());
    const std::string marker = tmp_.path() + "/pwned";
    for (const std::string& url : std::vector<std::string>{
             "--upload-pack=touch " + marker, "ext::sh -c touch% " + marker, "file://" + tmp_.path() + "/missing"}) {
        const auto fetched = client_.fetch_head_shallow(dir, url);
        ASSERT_FALSE(fetched.has_value()) << url;
        EXPECT_FALSE(fetched.error().message.empty());
    }
    EXPECT_FALSE(fs::fs_is_file(marker).value());
}

} // namespace
} // namespace platform::git
