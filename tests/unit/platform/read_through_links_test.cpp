/*
 * Builds a small tree of real files, directories and links, then checks what a read that follows
 * links hands over, refuses or reports as absent. In the tests driven by a table of links, a case
 * plants its link at `ws/app/file`, makes the call with a callback that yields the allowed roots,
 * and removes the link before the next case. The callback counts its own calls, so a test can also
 * prove that the roots were not needed. Refusals are checked by error kind and by text, since the
 * text has to name where the link leads without showing what is there.
 */
#include "platform/fs/read_through_links.hpp"

#include "platform/fs/fs_ops.hpp"
#include "tests/unit/platform/link_tree_fixture.hpp"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace platform::fs {
namespace {

// A workspace `ws` holding the project `ws/app`, beside an `outside` folder with a secret:
//   ws/shared.toml  ws/app/real.toml  ws/app/sub/  outside/secret  outside/deep/
class ReadThroughLinksTest : public LinkTreeTest {
protected:
    // Each file holds different text, so the content read back tells which file a link reached.
    // The word TOKEN occurs only in `outside/secret`, which lets a test search an error message
    // for leaked content.
    void SetUp() override {
        make_dirs({"ws", "ws/app", "ws/app/sub", "outside", "outside/deep"});
        ASSERT_TRUE(fs_write(at("ws/shared.toml"), "shared").has_value());
        ASSERT_TRUE(fs_write(at("ws/app/real.toml"), "real").has_value());
        ASSERT_TRUE(fs_write(at("outside/secret"), "export TOKEN=secret").has_value());
    }

    // The roots of `ws/app`, counting how often they are asked for.
    LinkRootsOf roots_of(bool workspace) {
        // `workspace` is captured by value because the callback runs after `roots_of` has
        // returned. `this` is captured for the counter and the paths, so the callback must not
        // outlive the fixture.
        return [this, workspace] {
            ++roots_asked_;
            std::vector<std::string> roots{at("ws/app")};
            // This decides whether `../shared.toml` is inside: with `ws` among the roots it is,
            // with `ws/app` alone it is not.
            if (workspace) roots.push_back(at("ws"));
            return roots;
        };
    }
    // `ws/app/file` as a link reading `text`, where a leading `@` stands for the folder's path.
    void plant_file(const char* text) const {
        // `@ws/app/real.toml` becomes an absolute link, with the `@` skipped by `text + 1`. Other
        // texts are stored as they stand, and a relative one is resolved from `ws/app`, the
        // directory holding the link.
        link("ws/app/file", text[0] == '@' ? at(text + 1) : std::string(text));
    }

    // Starts at zero in each test, since GoogleTest builds a new fixture object for every one.
    int roots_asked_ = 0;
};

TEST_F(ReadThroughLinksTest, LinksWithinTheRootsAreRead) {
    const struct {
        const char* link_text; // of `ws/app/file`
        const char* content;
        bool workspace;
    } cases[] = {
        {"real.toml", "real", false},
        {"@ws/app/real.toml", "real", false},
        {"chain", "real", false}, // chain -> real.toml
        {"sub/../real.toml", "real", false},
        {"../shared.toml", "shared", true},
    };
    // Planted once, outside the loop, because the loop removes only `ws/app/file`. The `chain`
    // case then passes through two links: `file` to `chain`, and `chain` to `real.toml`.
    ASSERT_NO_FATAL_FAILURE(link("ws/app/chain", "real.toml"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link_text);
        plant_file(c.link_text);
        EXPECT_EQ(fs_read_to_string_through_links(at("ws/app/file"), roots_of(c.workspace)).value(), c.content);
        // The name has to be free again before the next case, as a symbolic link cannot be created
        // over an existing entry.
        ASSERT_EQ(::unlink(at("ws/app/file").c_str()), 0);
    }
}

TEST_F(ReadThroughLinksTest, AFileThatIsNoLinkIsReadWithoutAskingForTheRoots) {
    EXPECT_EQ(fs_read_to_string_through_links(at("ws/app/real.toml"), roots_of(false)).value(), "real");
    // The directory that holds it is the caller's choice, links in it followed.
    ASSERT_NO_FATAL_FAILURE(link("ws/via", "app"));
    // Here the link is a directory on the way (`via` to `app`) and the last part, `real.toml`, is
    // a plain file, so the roots play no part.
    EXPECT_EQ(fs_read_to_string_through_links(at("ws/via/real.toml"), roots_of(false)).value(), "real");
    EXPECT_EQ(roots_asked_, 0);
}

TEST_F(ReadThroughLinksTest, WhatIsNoRegularFileWithinTheRootsIsRefusedOrAbsent) {
    ASSERT_EQ(::mkfifo(at("ws/app/pipe").c_str(), 0600), 0);
    // Two links that name each other never end at a file, so following either one gives the
    // system's "too many levels" error.
    ASSERT_NO_FATAL_FAILURE(link("ws/app/ping", "pong"));
    ASSERT_NO_FATAL_FAILURE(link("ws/app/pong", "ping"));
    const struct {
        const char* path; // below the folder
        const char* link_text; // planted as `ws/app/file` first, when set
        const char* message;   // part of the refusal's text, empty: absent
    } cases[] = {
        {"ws/app/file", "sub", "` is a symbolic link to the directory `"},
        {"ws/app/file", "ping", "Too many levels of symbolic links"},
        {"ws/app/file", "pipe", "` is not a regular file"},
        {"ws/app/pipe", nullptr, "` is not a regular file"}, // never waits for a writer
        {"ws/app/sub", nullptr, "Is a directory"},
        {"ws/app/file", "missing.toml", ""},
        {"ws/app/absent", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link_text ? c.link_text : c.path);
        if (c.link_text) plant_file(c.link_text);
        // The open is called directly here, so the expected kind is `OpenFile`; the tests that
        // read to a string expect `ReadFile` for their refusals.
        const auto read = fs_open_file_through_links(at(c.path), roots_of(false));
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().kind(), FsIoError::Kind::OpenFile);
        // The error carries the path that was asked for, even when the trouble lies with the
        // link's target.
        EXPECT_EQ(read.error().path(), at(c.path));
        // An empty message needs its own branch: every string contains the empty one, so the text
        // check below would pass for any error.
        if (*c.message == '\0') {
            EXPECT_EQ(read.error().error().kind(), ErrorKind::NotFound);
        } else {
            EXPECT_TRUE(read.error().error().to_string().contains(c.message)) << read.error().message();
        }
        if (c.link_text) {
            ASSERT_EQ(::unlink(at("ws/app/file").c_str()), 0);
        }
    }
}

TEST_F(ReadThroughLinksTest, LinksLeavingTheRootsAreRefusedWithTheWritesText) {
    const struct {
        const char* link_text; // of `ws/app/file`
        const char* leads_to;  // empty: the text itself
        bool workspace;
    } cases[] = {
        {"../../outside/secret", "@outside/secret", true},
        {"@outside/secret", "@outside/secret", true},
        {"@outside/deep", "@outside/deep", true},  // a directory
        {"/dev/zero", "/dev/zero", true},
        {"../../outside/new", "@outside/new", true}, // dangling
        {"../shared.toml", "@ws/shared.toml", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link_text);
        plant_file(c.link_text);
        // The expected target is the resolved path and not the link's own text. From `ws/app`,
        // `../../outside/secret` climbs over `app` and `ws` to the base folder, which gives the
        // same path as `@outside/secret`.
        const std::string leads_to = c.leads_to[0] == '@' ? at(c.leads_to + 1) : std::string(c.leads_to);
        const auto read = fs_read_to_string_through_links(at("ws/app/file"), roots_of(c.workspace));
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().kind(), FsIoError::Kind::ReadFile);
        // The whole text is compared, so a dangling link out of the roots must get this same
        // refusal. It differs from `missing.toml` inside them, which counts as absent.
        EXPECT_EQ(read.error().error().to_string(),
                  "`" + at("ws/app/file") + "` is a symbolic link to `" + leads_to + "`, outside the project");
        EXPECT_FALSE(read.error().message().contains("TOKEN"));
        ASSERT_EQ(::unlink(at("ws/app/file").c_str()), 0);
    }
}

TEST_F(ReadThroughLinksTest, ALinkCountsAsAFileUnlessItDangles) {
    ASSERT_EQ(::mkfifo(at("ws/app/pipe").c_str(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(link("ws/app/to-sub", "sub"));
    ASSERT_NO_FATAL_FAILURE(link("ws/app/to-null", "/dev/null"));
    ASSERT_NO_FATAL_FAILURE(link("ws/app/self", "self"));
    ASSERT_NO_FATAL_FAILURE(link("ws/app/dangling", "missing.toml"));
    const struct {
        const char* name;
        bool counts;
    } cases[] = {
        {"ws/app/real.toml", true}, {"ws/app/to-sub", true},    {"ws/app/to-null", true}, {"ws/app/self", true},
        {"ws/app/dangling", false}, {"ws/app/missing", false}, {"ws/app/sub", false},     {"ws/app/pipe", false},
    };
    // What the name itself is decides, not what it leads to: a link to a directory, to a device or
    // to itself counts, while the directory and the pipe named directly do not. The dangling link
    // is the exception and gives false, like a missing name.
    for (const auto& c : cases) EXPECT_EQ(fs_is_file_or_link(at(c.name)).value(), c.counts) << c.name;
}

TEST_F(ReadThroughLinksTest, ABoundAndValidTextAreKept) {
    ASSERT_TRUE(fs_write(at("ws/app/big.toml"), std::string(64, 'x')).has_value());
    ASSERT_TRUE(fs_write(at("ws/app/bytes.toml"), "\xff\xfe").has_value());
    // The limit is inclusive: 64 bytes against a limit of 63 are an error, while a limit of 64
    // below returns them whole.
    const auto big = fs_read_to_string_through_links(at("ws/app/big.toml"), roots_of(false), 63);
    ASSERT_FALSE(big.has_value());
    EXPECT_EQ(big.error().kind(), FsIoError::Kind::ReadFile);
    EXPECT_EQ(big.error().error().kind(), ErrorKind::InvalidData);
    EXPECT_EQ(fs_read_to_string_through_links(at("ws/app/big.toml"), roots_of(false), 64).value().size(), 64u);
    // The bytes 0xff and 0xfe occur nowhere in valid UTF-8, so the content is refused although the
    // file itself is readable.
    EXPECT_FALSE(fs_read_to_string_through_links(at("ws/app/bytes.toml"), roots_of(false)).has_value());
}

} // namespace
} // namespace platform::fs
