/*
 * Follows configuration loading through its stages: the field-by-field merge, the list of
 * user-wide candidates from the environment, the upward search for a project file, and the
 * combined load. Later files override earlier ones, from user-wide to project to the user file
 * beside it, except that excludes accumulate. An explicitly named file skips both search and
 * merge. Most tests build their files in a temporary tree and compare the resulting paths as well
 * as the values.
 */
#include "modeler/common/config_discovery.hpp"
#include "modeler/common/config_merge.hpp"
#include "modeler/common/quarve_config_loading.hpp"

#include "config_test_support.hpp"

#include <gtest/gtest.h>

namespace quarve::common {
namespace {

using platform::toml::Array;
using platform::toml::Table;
using Strings = std::vector<std::string>;

// Builds nested tables inline for the `viz` cases; a repeated key would keep its last value.
Table table(std::initializer_list<std::pair<const char*, platform::toml::Value>> entries) {
    Table out;
    for (const auto& [key, value] : entries)
        out.insert_or_assign(key, value);
    return out;
}

TEST(MergeConfig, FieldRules) {
    // An absent field and an empty one differ: an empty include list clears the base, an absent
    // one leaves it. In `viz`, tables are merged key by key, while an array or a change of type
    // replaces the old value.
    const struct {
        const char* name;
        QuarveConfig base;
        QuarveConfig later;
        QuarveConfig expected;
    } cases[] = {
        {"include is replaced, even by an empty list",
         {.include = Strings{"a"}},
         {.include = Strings{}},
         {.include = Strings{}}},
        {"an absent field leaves the base",
         {.include = Strings{"a"}, .std = "s"},
         {},
         {.include = Strings{"a"}, .std = "s"}},
        {"exclude is appended with duplicates",
         {.exclude = Strings{"x", "y"}},
         {.exclude = Strings{"y"}},
         {.exclude = Strings{"x", "y", "y"}}},
        {"exclude is taken when the base has none", {}, {.exclude = Strings{"y"}}, {.exclude = Strings{"y"}}},
        {"std and bundra-dir are replaced",
         {.std = "a", .bundra_dir = "b"},
         {.std = "c", .bundra_dir = "d"},
         {.std = "c", .bundra_dir = "d"}},
        {"lsp without edit keeps the earlier edit",
         {.lsp = LspConfig{"e"}},
         {.lsp = LspConfig{}},
         {.lsp = LspConfig{"e"}}},
        {"lsp edit is replaced", {.lsp = LspConfig{"e"}}, {.lsp = LspConfig{"f"}}, {.lsp = LspConfig{"f"}}},
        {"lsp is taken whole", {}, {.lsp = LspConfig{}}, {.lsp = LspConfig{}}},
        {"viz is merged deeply",
         {.viz = table({{"a", table({{"b", 1}, {"c", 2}})}, {"list", Array{1, 2}}, {"t", table({{"x", 1}})}})},
         {.viz = table({{"a", table({{"c", 3}, {"d", 4}})}, {"list", Array{3}}, {"t", 5}, {"n", "new"}})},
         {.viz = table({{"a", table({{"b", 1}, {"c", 3}, {"d", 4}})}, {"list", Array{3}}, {"t", 5}, {"n", "new"}})}},
        {"viz is taken when the base has none", {}, {.viz = table({{"k", true}})}, {.viz = table({{"k", true}})}},
    };
    for (const auto& c : cases) {
        // merge_config changes its first argument, so it works on a copy of the constant table
        // entry.
        QuarveConfig base = c.base;
        merge_config(base, c.later);
        EXPECT_EQ(base, c.expected) << c.name;
    }
}

TEST(UserConfigCandidates, FromTheEnvironment) {
    const std::optional<std::string> unset;
    // Candidates are listed with the lowest precedence first, so the one under HOME comes last.
    // `/h//.config/` is the same directory as the default and gives a single entry in its own
    // spelling. A relative XDG_CONFIG_HOME and an empty HOME are ignored.
    const struct {
        std::optional<std::string> home;
        std::optional<std::string> xdg;
        Strings expected;
    } cases[] = {
        {"/h", unset, {"/h/.config/quarve/quarve.toml"}},
        {"/h", "/h//.config/", {"/h//.config/quarve/quarve.toml"}},
        {"/h", "/x", {"/x/quarve/quarve.toml", "/h/.config/quarve/quarve.toml"}},
        {"/h", "relative", {"/h/.config/quarve/quarve.toml"}},
        {unset, "/x", {"/x/quarve/quarve.toml"}},
        {"", "/x", {"/x/quarve/quarve.toml"}},
    };
    for (const auto& c : cases) {
        // Created anew for each case, so that one case's variables do not carry over into the
        // next.
        testing::ScopedEnv env;
        env.set("HOME", c.home);
        env.set("XDG_CONFIG_HOME", c.xdg);
        EXPECT_EQ(user_config_candidates(), c.expected)
            << c.home.value_or("(unset)") << " " << c.xdg.value_or("(unset)");
    }
}

class ConfigDiscoveryTest : public testing::ConfigTreeTest {};

TEST_F(ConfigDiscoveryTest, WalksUpToTheFirstConfigurationOrRoot) {
    write("both/quarve.toml", "");
    write("both/quarve.user.toml", "");
    write("useronly/quarve.user.toml", "");
    // A directory with the right name is no configuration, so the user file beside it is chosen.
    mkdir("dirnamed/quarve.toml");
    write("dirnamed/quarve.user.toml", "");
    write("nested/quarve.toml", "");
    mkdir("nested/a/b");
    write("repo/quarve.toml", "");
    // A `.git` entry ends the search at `repo/inner`, before `repo/quarve.toml` is reached.
    mkdir("repo/inner/.git");
    mkdir("repo/inner/deeper");
    write("locked/quarve.toml", "");
    // The lock file ends the search in the same way, hiding `locked/quarve.toml`.
    write("locked/proj/bundra-lock.toml", "");
    mkdir("linked");
    // A link to a regular file counts, and the result keeps the link's own path.
    ASSERT_EQ(::symlink("../both/quarve.toml", path("linked/quarve.toml").c_str()), 0);
    write("dangling/quarve.user.toml", "");
    mkdir("dangling/sub");
    // A link with no target does not count, and the search goes on in the parent directory.
    ASSERT_EQ(::symlink("nowhere.toml", path("dangling/sub/quarve.toml").c_str()), 0);
    mkdir("nothing");

    const std::optional<std::string> none;
    const struct {
        const char* start;
        std::optional<std::string> expected;
    } cases[] = {
        {"both", path("both/quarve.toml")},
        {"useronly", path("useronly/quarve.user.toml")},
        {"dirnamed", path("dirnamed/quarve.user.toml")},
        {"nested/a/b", path("nested/quarve.toml")},
        {"repo/inner/deeper", none},
        {"locked/proj", none},
        {"linked", path("linked/quarve.toml")},
        {"dangling/sub", path("dangling/quarve.user.toml")},
        {"nothing", none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(discover_project_config(path(c.start)), c.expected) << c.start;
    }
}

TEST_F(ConfigDiscoveryTest, ARelativeStartEndsAtTheCurrentDirectory) {
    write("quarve.toml", "");
    mkdir("sub");
    // The search climbs by path text from `sub` to the empty path, so the result is relative too.
    EXPECT_EQ(discover_project_config("sub"), "quarve.toml");
    // Directories that do not exist are passed over without an error.
    EXPECT_EQ(discover_project_config("not/there"), "quarve.toml");
}

class LoadConfigTest : public testing::ConfigTreeTest {
protected:
    // Expects a configuration to be found. If none is, the failure is recorded and an empty one
    // returned, so the optional is never read while empty.
    LoadedConfig load(const std::string& start) {
        auto loaded = load_merged_config(path(start));
        EXPECT_TRUE(loaded.has_value()) << (loaded ? "" : loaded.error().message());
        EXPECT_TRUE(loaded && loaded->has_value());
        return loaded && *loaded ? **loaded : LoadedConfig{};
    }
    std::string load_error(const std::string& start) {
        auto loaded = load_merged_config(path(start));
        EXPECT_FALSE(loaded.has_value());
        return loaded ? "" : loaded.error().message();
    }
};

TEST_F(LoadConfigTest, PrecedenceFromUserWideToTheUserFileBesideTheProject) {
    // The three files overlap on purpose: include and std show replacement, exclude shows
    // appending, and `viz.a` shows a deep merge in which `c` goes from 2 to 3.
    write_user_config("include = ['a']\nexclude = ['x']\nstd = 'user'\n[viz.a]\nb = 1\nc = 2\n[lsp]\nedit = 'e'");
    write("p/quarve.toml", "include = ['b']\nexclude = ['y']\nstd = 'project'\n[viz.a]\nc = 3\nd = 4\n[lsp]");
    write("p/quarve.user.toml", "include = ['c']\nexclude = ['z']\nstd = 'mine'");
    mkdir("p/sub");

    const LoadedConfig loaded = load("p/sub");
    EXPECT_EQ(loaded.config.include, Strings{"c"});
    EXPECT_EQ(loaded.config.exclude, (Strings{"x", "y", "z"}));
    EXPECT_EQ(loaded.config.std, "mine");
    EXPECT_EQ(loaded.config.viz, table({{"a", table({{"b", 1}, {"c", 3}, {"d", 4}})}}));
    // The project's empty `[lsp]` table does not erase the user-wide `edit`.
    EXPECT_EQ(loaded.config.lsp, LspConfig{"e"});
    EXPECT_EQ(loaded.project_dir, path("p"));
    // The project file is reported, although the user file beside it was merged last.
    EXPECT_EQ(loaded.config_file, path("p/quarve.toml"));
}

TEST_F(LoadConfigTest, AProjectLevelUserFileIsReadAlone) {
    write("p/quarve.user.toml", "std = 'mine'");
    const LoadedConfig loaded = load("p");
    EXPECT_EQ(loaded.config, (QuarveConfig{.std = "mine"}));
    EXPECT_EQ(loaded.project_dir, path("p"));
    // With no `quarve.toml` beside it, the user file itself counts as the project's configuration.
    EXPECT_EQ(loaded.config_file, path("p/quarve.user.toml"));
}

TEST_F(LoadConfigTest, TwoUserWideFilesWithHomeWinning) {
    write("xdg/quarve/quarve.toml", "exclude = ['xdg']\nstd = 'xdg'");
    write_user_config("exclude = ['home']\nstd = 'home'");
    env_.set("XDG_CONFIG_HOME", path("xdg"));
    const LoadedConfig loaded = load("");
    // The XDG file is merged first, so its exclude leads the list and its std is overwritten by
    // the one under HOME.
    EXPECT_EQ(loaded.config, (QuarveConfig{.exclude = Strings{"xdg", "home"}, .std = "home"}));
    // User-wide files alone provide neither a project directory nor a configuration path.
    EXPECT_FALSE(loaded.project_dir.has_value());
    EXPECT_FALSE(loaded.config_file.has_value());
}

TEST_F(LoadConfigTest, NothingFoundAndOnlyAnEmptyUserFile) {
    // Finding nothing is a success that holds an empty optional, not an error.
    const auto nothing = load_merged_config(root_);
    ASSERT_TRUE(nothing.has_value());
    EXPECT_FALSE(nothing->has_value());

    // An empty file still counts as found, so the load now gives a configuration with every field
    // unset.
    write_user_config("");
    const LoadedConfig loaded = load("");
    EXPECT_EQ(loaded.config, QuarveConfig{});
    EXPECT_FALSE(loaded.project_dir.has_value());
    EXPECT_FALSE(loaded.config_file.has_value());
}

TEST_F(LoadConfigTest, TheUserWideFileFoundAgainAtProjectLevelIsMergedTwice) {
    write_user_config("exclude = ['x']");
    // The search starts in the directory of the user-wide file and finds it a second time. As
    // excludes are appended without removing duplicates, `x` appears twice.
    const LoadedConfig loaded = load("home/.config/quarve");
    EXPECT_EQ(loaded.config.exclude, (Strings{"x", "x"}));
}

TEST_F(LoadConfigTest, ARelativeStartGivesAnEmptyProjectDir) {
    write("quarve.toml", "std = 's'");
    mkdir("sub");
    const auto loaded = load_merged_config("sub");
    ASSERT_TRUE(loaded.has_value() && loaded->has_value());
    // Present but empty, unlike the unset value that a purely user-wide configuration gives.
    EXPECT_EQ((*loaded)->project_dir, "");
    EXPECT_EQ((*loaded)->config_file, "quarve.toml");
}

TEST_F(LoadConfigTest, TheFirstFailingFileFailsTheLoad) {
    write("p/quarve.toml", "std = 'fine'");
    // The user-wide file is read first, so its type error is reported although the project file is
    // valid.
    write_user_config("std = 5");
    EXPECT_TRUE(load_error("p").starts_with("failed to parse " + path("home/.config/quarve/quarve.toml") +
                                            ": TOML parse error at line 1, column 7\n"));

    // Emptied so that loading gets past it and reaches the project's user file.
    write_user_config("");
    // Beside a project file, a directory of this name is a read error and is not silently skipped.
    mkdir("p/quarve.user.toml");
    EXPECT_EQ(load_error("p"), "failed to read " + path("p/quarve.user.toml") + ": Is a directory (os error 21)");

    // The file has to go before a directory can take its name. Both user files are then
    // unreadable, and the user-wide one is reported because it is read first.
    ASSERT_TRUE(platform::fs::fs_remove_dir(path("home/.config/quarve")).has_value());
    mkdir("home/.config/quarve/quarve.toml");
    EXPECT_EQ(load_error("p"),
              "failed to read " + path("home/.config/quarve/quarve.toml") + ": Is a directory (os error 21)");
}

TEST_F(LoadConfigTest, AnExplicitFileIsReadAlone) {
    write_user_config("std = 'user'");
    write("p/quarve.toml", "include = ['a']");
    // Neither this file nor the user-wide one may show up in the result.
    write("p/quarve.user.toml", "include = ['mine']");
    const auto loaded = load_explicit_config("p/quarve.toml");
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->config, (QuarveConfig{.include = Strings{"a"}}));
    EXPECT_FALSE(loaded->project_dir.has_value());
    // The path is returned as it was given, still relative.
    EXPECT_EQ(loaded->config_file, "p/quarve.toml");

    // A named file that does not exist is an error, whereas a search that finds nothing is not.
    const auto missing = load_explicit_config("p/missing.toml");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(), "config file not found: p/missing.toml");
}

} // namespace
} // namespace quarve::common
