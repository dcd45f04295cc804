/*
 * Runs the two removal operations, one version of an IRI or all its versions, against environments
 * laid out on disk by `EnvDir`. A removal touches three things that have to agree afterwards: the
 * manifest in memory, `env.toml`, and the entry's directory under `lib`. The tests therefore open
 * the environment, remove, and then compare the entry list, the file and the surviving paths.
 * `LogCapture` is created after opening and before the removal, so that its lines can be compared
 * as a complete list. The later tests cover refused removals, paths that must not be cleared, and
 * failures of the file system.
 */
#include "core/env/env_removal.hpp"
#include "tests/unit/core_env/env_fixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bundra::env {
namespace {

using testing::env_entry;
using testing::EnvDir;
using testing::exists;
using testing::LogCapture;

// "name version" of every entry, in list order.
std::vector<std::string> listed(const LocalDirectoryEnvironment& env) {
    std::vector<std::string> out;
    for (const auto& entry : env.manifest.project)
        out.push_back(entry.name + " " + entry.version);
    return out;
}

// The file on disk says what the environment in memory holds.
void expect_written(const EnvDir& dir, const LocalDirectoryEnvironment& env) {
    // The text comparison pins the exact serialization; reopening shows that it also parses back
    // to an equal manifest.
    EXPECT_EQ(dir.manifest_text(), write_env_toml(env.manifest));
    EXPECT_EQ(dir.open().manifest, env.manifest);
}

TEST(EnvRemoval, OneVersion) {
    // `A` 2 sits at position 1, between two entries that must keep their directories. Taking it
    // out moves `B` from position 2 to 1.
    EnvDir dir({env_entry("A", "1", "lib/a_1", {"A"}), env_entry("A", "2", "lib/a_2", {"A"}),
                env_entry("B", "1", "lib/b_1", {"B"})});
    LocalDirectoryEnvironment env = dir.open();
    LogCapture log;
    ASSERT_TRUE(remove_project_from_env(env, "A", "2"));
    EXPECT_FALSE(exists(dir.path("lib/a_2")));
    EXPECT_TRUE(exists(dir.path("lib/a_1/a.sysml")));
    EXPECT_TRUE(exists(dir.path("lib/b_1/a.sysml")));
    EXPECT_EQ(listed(env), (std::vector<std::string>{"A 1", "B 1"})); // the last entry took the place
    expect_written(dir, env);
    // Comparing the whole list also fixes the order: the removal is announced before the directory
    // is cleared.
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "DEBUG bundra_core::env::local_directory: removing project `A` (2) from env at `" + dir.root() + "`",
                  "DEBUG bundra_core::env::local_directory::utils: clearing contents of dir `" + dir.path("lib/a_2") +
                      "`"}));
}

TEST(EnvRemoval, OneVersionTakesTheFirstMatchOnly) {
    // Both entries carry `A` at version 1. The one at position 0 is taken although `A` is only its
    // second identifier, and the other must stay untouched.
    EnvDir dir({env_entry("first", "1", "lib/first", {"X", "A"}), env_entry("second", "1", "lib/second", {"A"})});
    LocalDirectoryEnvironment env = dir.open();
    ASSERT_TRUE(remove_project_from_env(env, "A", "1")); // any identifier position matches
    EXPECT_EQ(listed(env), std::vector<std::string>{"second 1"});
    EXPECT_FALSE(exists(dir.path("lib/first")));
    EXPECT_TRUE(exists(dir.path("lib/second")));
    expect_written(dir, env);
}

TEST(EnvRemoval, EveryVersionFromTheHighestPositionDown) {
    EnvDir dir({env_entry("A", "1", "lib/a_1", {"A"}), env_entry("B", "1", "lib/b_1", {"B", "A2"}),
                env_entry("A", "2", "lib/a_2", {"Z", "A"}), env_entry("C", "1", "lib/c_1", {"C"})});
    LocalDirectoryEnvironment env = dir.open();
    ASSERT_TRUE(remove_iri_from_env(env, "A"));
    // Positions 2 and 0 match; `A2` on `B` does not, as identifiers are compared whole. Taking out
    // 2 moves `C` there, giving A, B, C; taking out 0 then moves `C` to the front, giving C, B.
    // Going downwards matters because each step moves the last entry, which could otherwise be a
    // match whose position was already noted.
    EXPECT_EQ(listed(env), (std::vector<std::string>{"C 1", "B 1"}));
    EXPECT_FALSE(exists(dir.path("lib/a_1")));
    EXPECT_FALSE(exists(dir.path("lib/a_2")));
    EXPECT_TRUE(exists(dir.path("lib/b_1/a.sysml")));
    EXPECT_TRUE(exists(dir.path("lib/c_1/a.sysml")));
    expect_written(dir, env);
}

TEST(EnvRemoval, EditableEntryKeepsItsFiles) {
    EnvDir dir;
    const std::string own = testing::write_file(dir.base(), "mine/.project.json", "{}");
    EnvProject mine = env_entry("mine", "1", "../mine", {"M"});
    mine.editable = true;
    LocalDirectoryEnvironment env = dir.open();
    // Two equal entries, so that each operation has one to remove. Had the first call taken both,
    // the second would fail with "not found".
    env.manifest.project = {mine, mine};
    ASSERT_TRUE(remove_project_from_env(env, "M", "1"));
    ASSERT_TRUE(remove_iri_from_env(env, "M"));
    EXPECT_TRUE(env.manifest.project.empty());
    // The entry's path lies outside the environment and belongs to the user, so only the manifest
    // may lose the entry.
    EXPECT_EQ(testing::read_file(own), "{}");
    expect_written(dir, env);
}

TEST(EnvRemoval, NothingMatchedOrAWorkspaceEntryChangesNothing) {
    EnvProject member = env_entry("ws", "1", "../ws", {"W"});
    member.editable = true;
    member.workspace = true;
    // `W` has two entries at version 1: an installed one with its own directory, and a workspace
    // member. The member blocks the removal of every version of `W`, and the installed entry has
    // to stay as well.
    EnvDir dir({env_entry("A", "1", "lib/a_1", {"A"}), env_entry("W", "1", "lib/w_1", {"W"}), member});
    const std::string text = dir.manifest_text();
    struct Case {
        std::string name;
        std::function<std::expected<void, LocalEnvError>(LocalDirectoryEnvironment&)> remove;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"unknown IRI", [](auto& env) { return remove_iri_from_env(env, "Q"); }, "project `Q` not found in env"},
        {"unknown version", [](auto& env) { return remove_project_from_env(env, "A", "2"); },
         "project `A` not found in env"},
        {"identifier is not a prefix", [](auto& env) { return remove_project_from_env(env, "lib", "1"); },
         "project `lib` not found in env"},
        {"workspace member, every version", [](auto& env) { return remove_iri_from_env(env, "W"); },
         "project `W` not found in env"},
    };
    // Each case opens the environment afresh, so no case sees another's changes. A refusal must
    // leave memory, file and directories alone, which means the check for workspace entries has to
    // come before the first deletion.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalDirectoryEnvironment env = dir.open();
        const EnvManifest before = env.manifest;
        auto removed = c.remove(env);
        ASSERT_FALSE(removed);
        EXPECT_EQ(platform::format_error_chain(removed.error()), c.message);
        EXPECT_EQ(env.manifest, before);
        EXPECT_EQ(dir.manifest_text(), text);
        EXPECT_TRUE(exists(dir.path("lib/w_1/a.sysml")));
    }
    // The workspace member comes first among the version-1 entries of `W`.
    LocalDirectoryEnvironment env = dir.open();
    // After the swap the member is at position 1 and the installed entry at 2. The removal must
    // refuse at the first match and not skip ahead to the entry it could remove.
    std::swap(env.manifest.project[1], env.manifest.project[2]);
    EXPECT_FALSE(remove_project_from_env(env, "W", "1"));
    EXPECT_EQ(env.manifest.project.size(), 3u);
}

// Whatever the manifest says, a removal deletes a directory of the entry's own inside the
// environment and never what a symbolic link points to.
TEST(EnvRemoval, NeverFollowsALinkNorClearsTheEnvironment) {
    struct Case {
        std::string name;
        std::string path;
        // Prepares the environment; answers the files that must survive.
        std::function<std::vector<std::string>(const EnvDir&)> prepare;
        // Expected lines after the announcement of the removal, with `{root}` standing for the
        // environment directory, which is known only once the case runs.
        std::vector<std::string> log;
    };
    const auto outside_dir = [](const EnvDir& dir) {
        return testing::write_file(dir.base(), "outside/keep.sysml", "keep");
    };
    const std::vector<Case> cases = {
        {"entry directory is a link",
         "lib/linked",
         [&](const EnvDir& dir) {
             const std::string keep = outside_dir(dir);
             // Here the entry's directory is itself a link. The link has to go while its target
             // keeps its file, and no warning is expected.
             std::filesystem::create_directory_symlink(platform::fs::parent(keep).value(), dir.path("lib/linked"));
             return std::vector<std::string>{keep};
         },
         {}},
        {"lib is a link",
         "lib/x",
         [&](const EnvDir& dir) {
             const std::string keep = testing::write_file(dir.base(), "elsewhere/x/keep.sysml", "keep");
             // The real `lib` must make way before a link can take its name. After that `lib/x`
             // looks like an ordinary entry path but leads to `elsewhere/x`, so checking only the
             // last component would not be enough.
             std::filesystem::remove_all(dir.path("lib"));
             std::filesystem::create_directory_symlink(platform::fs::join(dir.base(), "elsewhere"), dir.path("lib"));
             return std::vector<std::string>{keep};
         },
         {"WARN bundra_core::env::local_directory: left `{root}/lib/x` in place: the entry's path passes through a "
          "symbolic link"}},
        {"path names the environment",
         "",
         [](const EnvDir& dir) {
             // An empty path joined to the root names the root itself. Clearing it would take the
             // manifest and the directory of `B` along.
             return std::vector<std::string>{dir.path("env.toml"), dir.path("lib/b/a.sysml")};
         },
         {"WARN bundra_core::env::local_directory: left `{root}/` in place: the entry's path names the environment "
          "directory itself"}},
        {"path names lib",
         "lib/",
         [](const EnvDir& dir) { return std::vector<std::string>{dir.path("lib/b/a.sysml")}; },
         {"WARN bundra_core::env::local_directory: left `{root}/lib/` in place: the entry's path names the "
          "environment's `lib` directory"}},
        {"path climbs out",
         "lib/../../outside",
         [&](const EnvDir& dir) { return std::vector<std::string>{outside_dir(dir)}; },
         {"WARN bundra_core::env::local_directory: left `{root}/lib/../../outside` in place: the entry's path leaves "
          "the environment directory"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnvDir dir({env_entry("B", "1", "lib/b", {"B"})});
        const std::vector<std::string> survivors = c.prepare(dir);
        LocalDirectoryEnvironment env = dir.open();
        // The entry is added in memory after opening, so the fixture prepares nothing for it and
        // the path reaches the removal exactly as the case gives it.
        env.manifest.project.push_back(env_entry("A", "1", c.path, {"A"}));
        LogCapture log;
        // The removal succeeds even where the directory is left in place: the entry leaves the
        // manifest and a warning tells what stayed behind.
        ASSERT_TRUE(remove_iri_from_env(env, "A"));
        for (const auto& file : survivors)
            EXPECT_TRUE(exists(file)) << file;
        // This matters for the first case, where the link must be gone; the other cases never
        // create that name.
        EXPECT_FALSE(exists(dir.path("lib/linked")));
        EXPECT_EQ(listed(env), std::vector<std::string>{"B 1"});
        std::vector<std::string> expected{"DEBUG bundra_core::env::local_directory: removing project `A` (1) from env "
                                          "at `" +
                                          dir.root() + "`"};
        // The line is taken by value because `replace` changes it. Every expected line must
        // contain `{root}`, six characters long; without it `find` gives `npos` and `replace`
        // throws.
        for (std::string line : c.log)
            expected.push_back(line.replace(line.find("{root}"), 6, dir.root()));
        // An exact match also proves that no clearing was logged for any of these paths.
        EXPECT_EQ(log.lines(), expected);
    }
}

TEST(EnvRemoval, AMissingDirectoryDoesNotStopTheRemoval) {
    EnvDir dir({env_entry("A", "1", "lib/a_1", {"A"})});
    // Deleted before opening, so this also shows that an environment opens when an entry's
    // directory is missing.
    std::filesystem::remove_all(dir.path("lib/a_1"));
    LocalDirectoryEnvironment env = dir.open();
    LogCapture log;
    ASSERT_TRUE(remove_project_from_env(env, "A", "1"));
    EXPECT_TRUE(env.manifest.project.empty());
    expect_written(dir, env);
    // The clearing reports the missing directory, then so does the removal of the directory itself.
    ASSERT_EQ(log.lines().size(), 3u);
    // Only the last report is compared in full; it ends with the system's text for error 2, so it
    // depends on the platform.
    EXPECT_EQ(log.lines()[2], "WARN bundra_core::env::local_directory: failed to remove empty dir `" +
                                  dir.path("lib/a_1") + "`: No such file or directory (os error 2)");
}

TEST(EnvRemoval, AFailedManifestWriteIsReported) {
    EnvDir dir({env_entry("A", "1", "lib/a_1", {"A"})});
    LocalDirectoryEnvironment env = dir.open();
    // A directory in the place of env.toml cannot be replaced by a file.
    std::filesystem::remove(dir.path("env.toml"));
    // The inner directory keeps `env.toml` from being empty, so a plain remove could not clear the
    // place either.
    std::filesystem::create_directories(dir.path("env.toml/inner"));
    auto removed = remove_iri_from_env(env, "A");
    ASSERT_FALSE(removed);
    EXPECT_TRUE(std::holds_alternative<LocalEnvError::Io>(removed.error().variant()));
    // Only the start is compared; the cause that follows the path is left open.
    EXPECT_TRUE(removed.error().message().starts_with("failed to write file\n  `" + dir.path("env.toml") + "`:\n  "))
        << removed.error().message();
    // The write comes last, after the directory is deleted and the entry has left memory, and its
    // failure undoes neither. A caller that gets this error therefore holds an environment already
    // without the entry.
    EXPECT_FALSE(exists(dir.path("lib/a_1")));
    EXPECT_TRUE(env.manifest.project.empty());
}

} // namespace
} // namespace bundra::env
