/*
 * Exercises reading and writing a project's lockfile against real files in a temporary directory.
 * Reads are checked for the kind of failure they report, with its path, message and cause. Writes
 * are checked for the text they leave on disk, for how they treat a symbolic link in the
 * lockfile's place, and for leaving the old file when a lock is refused. The fixture puts the
 * project directory `app` inside a root, so tests can plant files beside the project as well as in
 * it.
 */
#include "core/lock/lockfile_io.hpp"
#include "core/lock/lockfile_reader.hpp"
#include "tests/support/unprivileged_child.hpp"
#include "tests/unit/core_lock/lock_fixtures.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/temp_dir.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <variant>

namespace bundra::lock {
namespace {

using platform::fs::join;

std::string read_text(const std::string& path) {
    // A failed read gives a marker string instead of stopping the test, so a comparison with the
    // expected text fails and shows `<missing>`.
    return platform::fs::fs_read_to_string(path).value_or("<missing>");
}

void write_text(const std::string& path, std::string_view text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // A fatal assertion returns only from this helper; the calling test carries on after it.
    ASSERT_TRUE(platform::fs::fs_write(path, text).has_value());
}

class LockfileIo : public ::testing::Test {
protected:
    // Members are initialized in declaration order and each path below is built from earlier ones,
    // so `tmp` has to stay first.
    platform::fs::TempDir tmp = platform::fs::TempDir::create().value();
    std::string root = tmp.path();
    std::string app = join(root, "app");
    std::string lockfile = join(app, "bundra-lock.toml");

    void SetUp() override { std::filesystem::create_directories(app); }
};

// What a failed read says, and which of the three kinds it is.
struct ReadCase {
    const char* name;
    std::function<void(const std::string& lockfile)> plant;
    std::size_t kind; // Absent, Unreadable, Invalid
    std::string os_error;
};

TEST_F(LockfileIo, ReadsTellAbsentUnreadableAndInvalidApart) {
    const std::string not_a_lock = "lock_version = \"9\"\n";
    const ReadCase cases[] = {
        {"no file", [](const std::string&) {}, 0, "(os error 2)"},
        {"dangling link", [](const std::string& path) { std::filesystem::create_symlink("gone.toml", path); }, 0,
         "(os error 2)"},
        {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); }, 1, "(os error 21)"},
        {"not a lock", [&](const std::string& path) { write_text(path, not_a_lock); }, 2, ""},
        {"not TOML", [](const std::string& path) { write_text(path, "lock_version = \n"); }, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, which may hold nothing, a link, a directory or a file from the
        // case before. `remove_all` copes with each and removes a link itself, not its target.
        std::filesystem::remove_all(lockfile);
        c.plant(lockfile);
        auto read = read_lockfile(app);
        ASSERT_FALSE(read.has_value());
        const LockfileReadError& error = read.error();
        EXPECT_EQ(error.variant().index(), c.kind);
        EXPECT_EQ(error.absent(), c.kind == 0);
        EXPECT_EQ(error.path(), lockfile);
        // The cause is reachable through `cause()` and is already part of the message; giving it
        // as a source too would show it twice in a rendered chain.
        EXPECT_EQ(error.source(), nullptr);
        if (c.kind == 2) {
            const auto parsed = parse_lockfile(read_text(lockfile));
            ASSERT_FALSE(parsed.has_value());
            EXPECT_EQ(error.message(),
                      fmt::format("invalid lockfile `{}`:\n{}", lockfile, platform::format_error_chain(parsed.error())));
            EXPECT_EQ(platform::format_error_chain(error.cause()), platform::format_error_chain(parsed.error()));
        } else {
            EXPECT_EQ(error.message(), fmt::format("failed to read lockfile `{}`: {}", lockfile,
                                                   platform::format_error_chain(error.cause())));
            EXPECT_TRUE(error.message().ends_with(c.os_error)) << error.message();
        }
    }
}

TEST_F(LockfileIo, AFileThatMayNotBeReadIsUnreadable) {
    write_text(lockfile, lockfile_text(lock_of({project("app")})));
    std::filesystem::permissions(lockfile, std::filesystem::perms::none);
    // The directories are opened up so that another user can reach the lockfile; the refusal then
    // comes from the file's own mode and not from the path to it.
    std::filesystem::permissions(root, std::filesystem::perms::all);
    std::filesystem::permissions(app, std::filesystem::perms::all);
    // File modes do not stop a superuser from reading, so the read is done without privileges. Its
    // outcome comes back as one string: the variant index, 1 for unreadable, then the message.
    const auto seen = quarve::test::output_of_unprivileged([&] {
        auto read = read_lockfile(app);
        if (read) return std::string("read");
        return fmt::format("{} {}", read.error().variant().index(), read.error().message());
    });
    ASSERT_TRUE(seen.has_value());
    EXPECT_TRUE(seen->starts_with(fmt::format("1 failed to read lockfile `{}`: ", lockfile))) << *seen;
    EXPECT_TRUE(seen->ends_with("(os error 13)")) << *seen;
}

std::string message_of(const LockfileWriteError& error) {
    return std::visit([](const auto& refused) { return refused.message(); }, error);
}

TEST_F(LockfileIo, WhatIsWrittenReadsBack) {
    const Lock lock = canonicalize_lock(lock_of({project("app", {"urn:x:lib"}), project("lib")}));
    const std::string text = lockfile_text(lock);
    auto written = write_lockfile(app, lock);
    ASSERT_TRUE(written.has_value()) << message_of(written.error());
    EXPECT_EQ(*written, text);
    EXPECT_EQ(lockfile_path(app), lockfile);
    EXPECT_EQ(read_text(lockfile), text);
    auto read = read_lockfile(app);
    ASSERT_TRUE(read.has_value()) << read.error().message();
    EXPECT_EQ(lock_to_toml(*read).value(), text);
}

// A planted link is written through only where it stays in the project, or in the workspace
// that lists the project as a member; anywhere else nothing is written and the link stays.
TEST_F(LockfileIo, WritesFollowLinksOnlyWithinTheWriteRoots) {
    const std::string victim = join(root, "victim");
    const std::string shared = join(root, "shared.toml");
    struct Case {
        const char* name;
        const char* link_text;
        const char* workspace; // `.workspace.json` beside `app`, if any
        bool written;
    };
    const Case cases[] = {
        {"inside the project", "real.toml", nullptr, true},
        {"outside the project", "../victim", nullptr, false},
        {"absolute, outside", nullptr, nullptr, false},
        {"to a workspace that lists the project", "../shared.toml",
         R"({"projects": [{"path": "app", "iris": ["urn:kpar:app"]}]})", true},
        {"to a workspace that does not list it", "../shared.toml", R"({"projects": []})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // `remove` takes away the link itself and accepts a path that is absent, as on the first
        // pass. Dropping `.workspace.json` keeps one case's membership from letting the next case
        // write.
        for (const auto& path : {victim, shared, join(app, "real.toml"), join(root, ".workspace.json"), lockfile})
            std::filesystem::remove(path);
        write_text(victim, "# a shell start-up file\n");
        write_text(shared, "# shared\n");
        if (c.workspace) write_text(join(root, ".workspace.json"), c.workspace);
        // A null link text stands for the absolute path of `victim`, which is known only once the
        // temporary directory exists.
        const std::string link_text = c.link_text ? c.link_text : victim;
        // Relative link text resolves from the link's directory, so `../shared.toml` in `app`
        // means `shared.toml` in the root. `real.toml` does not exist yet, so the write has to
        // create it through the link.
        std::filesystem::create_symlink(link_text, lockfile);

        auto written = write_lockfile(app, new_lock());
        EXPECT_EQ(written.has_value(), c.written) << (written ? "" : message_of(written.error()));
        // Renaming a new file over the lockfile would destroy the link, so the link text is
        // checked after successful writes too.
        EXPECT_EQ(std::filesystem::read_symlink(lockfile).string(), link_text);
        if (c.written) {
            EXPECT_EQ(read_text(lockfile), kHeader);
        }
        EXPECT_EQ(read_text(victim), "# a shell start-up file\n");
        if (!c.written) {
            ASSERT_TRUE(std::holds_alternative<platform::fs::FsIoError>(written.error()));
            EXPECT_NE(message_of(written.error()).find("outside the project"), std::string::npos)
                << message_of(written.error());
            EXPECT_EQ(read_text(shared), "# shared\n");
        }
    }
}

// A lock the writer refuses is the writer's error, and the lockfile there stays as it was.
TEST_F(LockfileIo, ARefusedLockLeavesTheLockfileAlone) {
    write_text(lockfile, kHeader);
    Project big = project("big");
    // 2^63, one more than a TOML integer can hold, is what makes the writer refuse.
    big.sources = {index_kpar("https://example.com/big.kpar", 9223372036854775808ULL)};
    auto written = write_lockfile(app, lock_of({big}));
    ASSERT_FALSE(written.has_value());
    ASSERT_TRUE(std::holds_alternative<LockWriteError>(written.error())) << message_of(written.error());
    EXPECT_EQ(std::get<LockWriteError>(written.error()).project_name(), "big");
    EXPECT_EQ(read_text(lockfile), kHeader);
}

} // namespace
} // namespace bundra::lock
