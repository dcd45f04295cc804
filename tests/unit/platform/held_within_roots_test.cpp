/*
 * Checks that holding a directory or opening a file by name follows links only while they lead to
 * places within the given roots. Both calls get the held project directory, a name beneath it and
 * the full path, with a function that supplies the roots. The helpers turn each outcome into one
 * string, the location or content on success and the error's text otherwise, so that tables of
 * name and expected string cover both.
 */
#include "platform/fs/held_within_roots.hpp"

#include "link_tree_fixture.hpp"
#include "platform/fs/path.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace platform::fs {
namespace {

class HeldWithinRootsTest : public LinkTreeTest {
protected:
    void SetUp() override {
        make_dirs({"proj", "proj/real", "proj/real/inner", "outside"});
        ASSERT_TRUE(fs_write(at("proj/file"), "inside").has_value());
        ASSERT_TRUE(fs_write(at("outside/secret"), "GITHUB_TOKEN=ghp_x").has_value());
        ASSERT_EQ(::mkfifo(at("proj/pipe").c_str(), 0600), 0);
        link("proj/rel", "real/inner");
        // `real/inner` stays inside throughout, while `../proj/real` below leaves the project and
        // comes back. Both are expected to be accepted, so what counts for `up` is where it ends.
        link("proj/up", "../proj/real");
        link("proj/abs", at("proj/real"));
        link("proj/out", "../outside");
        link("proj/loop", "loop");
        link("proj/file-link", "real/../file");
        link("proj/secret", "../outside/secret");
        link("proj/zero", "/dev/zero");
        link("proj/pipe-link", "pipe");
    }

    HeldDir proj() const { return HeldDir::open(at("proj")).value(); }
    LinkRootsOf roots() const {
        // The function keeps `this`, so it must not be called after the fixture is gone.
        return [this] { return std::vector<std::string>{at("proj")}; };
    }
    // Where a held directory is, below the project; the failure's text otherwise.
    std::string held_at(std::string_view name, bool make = false) const {
        auto held = hold_dir_within_roots({proj(), name, at("proj/") + std::string(name)}, {roots()}, make);
        if (!held) return held.error().message();
        // Cuts off the project's own path, so `proj/real` gives `/real`. A location shorter than
        // that path would make substr throw.
        return held->location().value().substr(at("proj").size());
    }
    // What the file reads, or the failure's text.
    std::string read(std::string_view name) const {
        auto file = open_file_within_roots({proj(), name, at("proj/") + std::string(name)}, {roots()});
        if (!file) return file.error().message();
        // A read that fails after a successful open gives `unreadable`, which matches none of the
        // expected strings.
        return file->read_to_end(1024).value_or("unreadable");
    }
    std::string refused(std::string_view verb, std::string_view name, std::string_view leads) const {
        // The message shows this path twice, as the file asked for and as the link that leads out,
        // because in these cases the name is itself the link.
        const std::string shown = at("proj/") + std::string(name);
        return fmt::format("failed to {} file\n  `{}`:\n  `{}` is a symbolic link to `{}`, outside the project", verb,
                           shown, shown, at(leads));
    }
};

TEST_F(HeldWithinRootsTest, DirectoriesAreHeldWhereTheirLinksStayInside) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"real", "/real"},
        {"rel", "/real/inner"},
        {"up", "/real"},
        {"abs", "/real"},
        {"out", refused("write", "out", "outside")},
        {"loop", "failed to open file\n  `" + at("proj/loop") + "`:\n  Too many levels of symbolic links (os error 40)"},
        {"file", "failed to open file\n  `" + at("proj/file") + "`:\n  Not a directory (os error 20)"},
        {"absent", "failed to open file\n  `" + at("proj/absent") + "`:\n  No such file or directory (os error 2)"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(held_at(name), expected) << name;
    // With `make` set, a name that doesn't exist is created and held, where `absent` above got an
    // error.
    EXPECT_EQ(held_at("made", true), "/made");
    EXPECT_FALSE(exists("outside/made"));
}

// A file the tool reads by itself is read only where it stays inside; no byte of one outside,
// a device or a pipe is read (and a pipe is not waited on).
TEST_F(HeldWithinRootsTest, FilesAreReadOnlyInside) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"file", "inside"},
        {"file-link", "inside"},
        {"secret", refused("read", "secret", "outside/secret")},
        {"zero", "failed to read file\n  `" + at("proj/zero") + "`:\n  `" + at("proj/zero") +
                     "` is a symbolic link to `/dev/zero`, outside the project"},
        {"pipe", "failed to read file\n  `" + at("proj/pipe") + "`:\n  not a regular file"},
        {"real", "failed to read file\n  `" + at("proj/real") + "`:\n  Is a directory (os error 21)"},
        {"absent", "failed to open file\n  `" + at("proj/absent") + "`:\n  No such file or directory (os error 2)"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(read(name), expected) << name;
}

// A pipe is refused from its status, directly or through a link: even a non-blocking open of it
// would complete the open of a writer waiting there.
TEST_F(HeldWithinRootsTest, APipeIsNeverOpened) {
    // Non-blocking, because the test expects no event: the read at the end would otherwise wait
    // forever.
    const int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(opens, 0);
    // The watch has to be in place before the reads below, since inotify reports only what happens
    // after it was added.
    ASSERT_GE(::inotify_add_watch(opens, at("proj/pipe").c_str(), IN_OPEN), 0);
    for (const char* name : {"pipe", "pipe-link"})
        EXPECT_EQ(read(name), "failed to read file\n  `" + at(std::string("proj/") + name) + "`:\n  not a regular file")
            << name;
    std::array<char, 4096> events{};
    EXPECT_EQ(::read(opens, events.data(), events.size()), -1) << "the pipe was opened";
    // EAGAIN means the queue is empty. A bare -1 could also come from a buffer too small for an
    // event, which would hide an open.
    EXPECT_EQ(errno, EAGAIN);
    ::close(opens);
}

} // namespace
} // namespace platform::fs
