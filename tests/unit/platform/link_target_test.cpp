#include "platform/fs/atomic_write.hpp"
#include "platform/fs/link_target.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/fs/temp_dir.hpp"
#include "tests/unit/platform/link_tree_fixture.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::fs {
namespace {

// A workspace `ws` holding the project `ws/app`, beside an `outside` folder with a victim file:
//   ws/shared.toml  ws/app/real.toml  ws/app/sub/  ws/app/to-sub -> sub
//   ws/app/to-deep -> <tmp>/outside/deep        outside/victim  outside/deep/
class LinkTargetTest : public LinkTreeTest {
protected:
    void SetUp() override {
        make_dirs({"ws", "ws/app", "ws/app/sub", "outside", "outside/deep"});
        for (const char* name : {"ws/shared.toml", "ws/app/real.toml", "outside/victim"})
            ASSERT_TRUE(fs_write(at(name), "before").has_value());
        ASSERT_EQ(::symlink("sub", at("ws/app/to-sub").c_str()), 0);
        ASSERT_EQ(::symlink(at("outside/deep").c_str(), at("ws/app/to-deep").c_str()), 0);
    }

    std::string link_text(std::string_view name) const {
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(at(name).c_str(), buffer, sizeof buffer);
        return length < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(length));
    }
    // `ws/app/file` as a link reading `link_text`, where a leading `@` stands for the folder's path.
    std::string plant_file(const char* link_text) const {
        const std::string text = link_text[0] == '@' ? at(link_text + 1) : link_text;
        link("ws/app/file", text);
        return text;
    }
    std::vector<std::string> allowed_roots(bool workspace) const {
        std::vector<std::string> roots{at("ws/app")};
        if (workspace) roots.push_back(at("ws"));
        return roots;
    }
};

TEST_F(LinkTargetTest, LinksInsideTheRootsAreWrittenThrough) {
    const struct {
        const char* link_text; // of `ws/app/file`
        const char* written;   // the file that gets the content
        bool workspace;        // whether the workspace root is allowed besides the project's
    } cases[] = {
        {"real.toml", "ws/app/real.toml", false},
        {"@ws/app/real.toml", "ws/app/real.toml", false},         // absolute
        {"chain", "ws/app/real.toml", false},                     // chain -> real.toml
        {"sub/../real.toml", "ws/app/real.toml", false},          // `..` component
        {"to-sub/new.toml", "ws/app/sub/new.toml", false},        // dangling, through a directory link
        {"../app/./sub/../real.toml", "ws/app/real.toml", false}, // climbs and comes back
        {"../shared.toml", "ws/shared.toml", true},
        {"../missing.toml", "ws/missing.toml", true}, // dangling in the workspace
    };
    ASSERT_NO_FATAL_FAILURE(link("ws/app/chain", "real.toml"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link_text);
        const std::string text = plant_file(c.link_text);
        const auto roots = allowed_roots(c.workspace);
        ASSERT_TRUE(fs_write_atomic_through_links(at("ws/app/file"), "after", roots).has_value());
        EXPECT_EQ(link_text("ws/app/file"), text);
        EXPECT_EQ(fs_read_to_string(at(c.written)).value(), "after");
        ASSERT_TRUE(fs_write(at(c.written), "before").has_value());
        ASSERT_EQ(::unlink(at("ws/app/file").c_str()), 0);
    }
}

TEST_F(LinkTargetTest, LinksLeavingTheRootsAreRefusedBeforeAnyWrite) {
    const struct {
        const char* link_text; // of `ws/app/file`
        const char* leads_to;
        bool workspace;
    } cases[] = {
        {"../../outside/victim", "outside/victim", true},
        {"@outside/victim", "outside/victim", true},
        {"out-chain", "outside/victim", true},                // out-chain -> ../../outside/victim
        {"to-deep/../victim", "outside/victim", true},        // `..` after a directory link: physically outside
        {"../../outside/new", "outside/new", true},           // dangling
        {"../../outside/none/new", "outside/none/new", true}, // dangling into a missing directory
        {"../shared.toml", "ws/shared.toml", false},          // the workspace, when it is not allowed
        {"../../ws-other/file", "ws-other/file", true},       // a sibling whose name extends the root's
    };
    ASSERT_NO_FATAL_FAILURE(link("ws/app/out-chain", "../../outside/victim"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link_text);
        const std::string text = plant_file(c.link_text);
        const auto roots = allowed_roots(c.workspace);
        const auto refused = fs_write_atomic_through_links(at("ws/app/file"), "after", roots);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().kind(), FsIoError::Kind::WriteFile);
        EXPECT_EQ(refused.error().path(), at("ws/app/file"));
        EXPECT_EQ(refused.error().error().to_string(),
                  "`" + at("ws/app/file") + "` is a symbolic link to `" + at(c.leads_to) + "`, outside the project");
        EXPECT_EQ(link_text("ws/app/file"), text);
        EXPECT_EQ(fs_read_to_string(at("outside/victim")).value(), "before");
        EXPECT_FALSE(exists("outside/new"));
        EXPECT_FALSE(exists("outside/none"));
        EXPECT_EQ(fs_read_to_string(at("ws/shared.toml")).value(), "before");
        ASSERT_EQ(::unlink(at("ws/app/file").c_str()), 0);
    }
}

TEST_F(LinkTargetTest, LoopsAreErrorsAndPlainFilesAreTheCallersChoice) {
    ASSERT_NO_FATAL_FAILURE(link("ws/app/self", "self"));
    ASSERT_NO_FATAL_FAILURE(link("ws/app/ping", "pong"));
    ASSERT_NO_FATAL_FAILURE(link("ws/app/pong", "ping"));
    ASSERT_NO_FATAL_FAILURE(link("ws/app/loop-dir", "loop-dir"));
    ASSERT_NO_FATAL_FAILURE(link("ws/app/into-loop", "loop-dir/file"));
    const std::vector<std::string> roots{at("ws/app")};
    for (const char* name : {"ws/app/self", "ws/app/ping", "ws/app/into-loop"}) {
        SCOPED_TRACE(name);
        const auto looped = follow_links_within(at(name), roots);
        ASSERT_FALSE(looped.has_value());
        EXPECT_EQ(looped.error().kind(), FsIoError::Kind::WriteFile);
        EXPECT_EQ(looped.error().error().raw_os_error(), ELOOP);
    }
    // A path that is no link is written where the caller put it, even outside the roots.
    EXPECT_EQ(follow_links_within(at("outside/victim"), roots).value(), at("outside/victim"));
    EXPECT_EQ(follow_links_within(at("outside/absent"), roots).value(), at("outside/absent"));
}

} // namespace
} // namespace platform::fs
