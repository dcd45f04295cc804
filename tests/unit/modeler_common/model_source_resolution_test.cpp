/*
 * Covers the whole path from the caller's patterns, includes and excludes, through the
 * configuration, to a sorted list of files. Non-empty caller lists take the place of the
 * configured ones, positional patterns are added to the includes, and excludes are applied to
 * both. The tests run in a small project tree whose `quarve.toml` some of them rewrite or remove,
 * and also fix the base directory of relative entries and which failure is reported first.
 */
#include "modeler/common/model_source_resolution.hpp"

#include "config_test_support.hpp"

#include <gtest/gtest.h>

namespace quarve::common {
namespace {

using Strings = std::vector<std::string>;
// Means that no explicit configuration file is named, so the configuration is discovered.
const std::optional<std::string> no_config;
constexpr const char* not_found = "No such file or directory (os error 2)";

// A project with its configuration, resolved from its own directory.
class SourceResolutionTest : public testing::ConfigTreeTest {
protected:
    // The base fixture has to be set up first, since write and cd work on its tree. Ending in `p`
    // makes relative patterns count from the project directory.
    void SetUp() override {
        ConfigTreeTest::SetUp();
        for (const char* file : {"p/a.sysml", "p/b.sysml", "p/c-d.sysml", "p/c/d.sysml", "p/lib/l.kerml",
                                 "p/lib/gen/x.sysml", "p/gen/g.sysml"})
            write(file, "package P;");
        // `gen` names no parent, so it hits both `p/gen` and `p/lib/gen`.
        write("p/quarve.toml", "include = ['a.sysml', 'lib']\nexclude = ['gen']");
        cd("p");
    }

    Strings files(std::initializer_list<const char*> names) const {
        Strings out;
        for (const char* name : names)
            out.push_back(path(std::string("p/") + name));
        return out;
    }
    // A failure is recorded with its message and then turned into an empty list, so that the
    // caller's comparison still runs.
    Strings resolve(const Strings& patterns, const Strings& include = {}, const Strings& exclude = {},
                    const std::optional<std::string>& config = no_config) {
        auto resolved = resolve_model_source_files(patterns, include, exclude, config);
        EXPECT_TRUE(resolved.has_value()) << (resolved ? "" : resolved.error().message());
        return resolved.value_or(Strings{});
    }
    std::string resolve_error(const Strings& patterns, const Strings& include = {}, const Strings& exclude = {},
                              const std::optional<std::string>& config = no_config) {
        auto resolved = resolve_model_source_files(patterns, include, exclude, config);
        EXPECT_FALSE(resolved.has_value());
        return resolved ? "" : resolved.error().message();
    }
};

TEST_F(SourceResolutionTest, ConfiguredListsApplyWhereTheCallerGivesNone) {
    // With `a.sysml` as the caller's exclude, `lib/gen/x.sysml` comes back, because the configured
    // `gen` no longer applies. In the second case `a.sysml` is both positional and included, yet
    // is listed once.
    const struct {
        const char* name;
        Strings patterns, include, exclude;
        Strings expected;
    } cases[] = {
        {"configuration only", {}, {}, {}, files({"a.sysml", "lib/l.kerml"})},
        {"positional with configured include",
         {"b.sysml", "a.sysml"},
         {},
         {},
         files({"a.sysml", "b.sysml", "lib/l.kerml"})},
        {"caller include replaces", {}, {"b.sysml"}, {}, files({"b.sysml"})},
        {"caller exclude replaces", {}, {}, {"a.sysml"}, files({"lib/gen/x.sysml", "lib/l.kerml"})},
        {"configured exclude covers positional files",
         {"."},
         {},
         {},
         files({"a.sysml", "b.sysml", "c/d.sysml", "c-d.sysml", "lib/l.kerml"})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolve(c.patterns, c.include, c.exclude), c.expected) << c.name;

    const auto resolved = resolve_model_files({}, {}, {}, no_config);
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(resolved->config_file, path("p/quarve.toml"));
}

TEST_F(SourceResolutionTest, SettingsJoinConfiguredIncludesToTheProjectDirectory) {
    write("p/quarve.toml", "include = ['a.sysml', '/abs/x.sysml']\nexclude = ['gen/']");
    // Starting one level below the project shows that includes are joined to the directory of the
    // configuration found, not to the current one.
    cd("p/c");
    const auto settings = resolve_model_source_with_config({"pos"}, {}, {}, no_config);
    ASSERT_TRUE(settings.has_value());
    // Caller patterns and excludes pass through as written; only configured includes are joined,
    // and an absolute one stays as it is.
    EXPECT_EQ(settings->patterns, Strings{"pos"});
    EXPECT_EQ(settings->include, (Strings{path("p/a.sysml"), "/abs/x.sysml"}));
    EXPECT_EQ(settings->include_origin.describe("i"), "`include` entry i from " + path("p/quarve.toml"));
    EXPECT_EQ(settings->exclude, Strings{"gen/"});
    EXPECT_EQ(settings->config_file, path("p/quarve.toml"));
}

TEST_F(SourceResolutionTest, AUserWideConfigurationCountsFromTheCurrentDirectory) {
    // Without a project file the user-wide one is all that is found. It has no project directory,
    // so `b.sysml` is joined to the current directory `p`.
    ASSERT_TRUE(platform::fs::fs_remove_file(path("p/quarve.toml")).has_value());
    write_user_config("include = ['b.sysml']");
    const auto settings = resolve_model_source_with_config({}, {}, {}, no_config);
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->include, Strings{path("p/b.sysml")});
    EXPECT_EQ(settings->include_origin.describe("i"),
              "`include` entry i from a user-wide quarve.toml configuration (no project-level quarve.toml was found)");
    EXPECT_FALSE(settings->config_file.has_value());
}

TEST_F(SourceResolutionTest, WithoutAnyConfigurationTheCallerListsStand) {
    ASSERT_TRUE(platform::fs::fs_remove_file(path("p/quarve.toml")).has_value());
    // The include `c` contributes only `c/d.sysml`, which the exclude then removes, leaving the
    // positional file.
    const auto resolved = resolve_model_files({"a.sysml"}, {"c"}, {"d.sysml"}, no_config);
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(resolved->files, files({"a.sysml"}));
    EXPECT_FALSE(resolved->config_file.has_value());
}

TEST_F(SourceResolutionTest, AnExplicitConfigurationIsReadAloneAndCountsFromTheCurrentDirectory) {
    write("conf/other.toml", "include = ['b.sysml']");
    // Were this file read as well, its exclude would remove the one expected result.
    write_user_config("exclude = ['b.sysml']");
    // `b.sysml` is found in `p`, the current directory, and not beside the configuration in
    // `conf`.
    EXPECT_EQ(resolve({}, {}, {}, "../conf/other.toml"), files({"b.sysml"}));
    EXPECT_EQ(resolve_error({}, {}, {}, "../conf/none.toml"),
              "failed to canonicalize path ../conf/none.toml: config file not found: ../conf/none.toml");
}

TEST_F(SourceResolutionTest, FailuresInProcessingOrder) {
    // The missing entry is present in each table case, so whatever else is reported must have come
    // before it.
    write("p/quarve.toml", "include = ['missing.sysml', 'a.sysml']");
    const std::string missing_include = "failed to canonicalize `include` entry " + path("p/missing.sysml") + " from " +
                                        path("p/quarve.toml") + ": " + not_found;
    // The order checked is positional patterns, then excludes, then missing includes.
    const struct {
        const char* name;
        Strings patterns, exclude;
        std::string expected;
    } cases[] = {
        {"a missing include waits for everything else", {"b.sysml"}, {}, missing_include},
        {"a positional failure comes first",
         {"gone.sysml"},
         {},
         std::string("failed to canonicalize positional pattern gone.sysml: ") + not_found},
        {"an exclude failure comes before a missing include", {}, {"a\\q*"}, "invalid glob pattern \"a\\\\q*\": "},
    };
    for (const auto& c : cases) {
        // The expression engine's own words follow the invalid glob's text.
        const std::string message = resolve_error(c.patterns, {}, c.exclude);
        EXPECT_EQ(message.substr(0, c.expected.size()), c.expected) << c.name;
    }
    // An include given by the caller is described by its setting instead of a configuration path,
    // and keeps its relative spelling.
    EXPECT_EQ(resolve_error({}, {"nowhere.sysml"}),
              std::string("failed to canonicalize `include` entry nowhere.sysml from --include / quarve.include "
                          "setting: ") +
                  not_found);

    // Column 7 is where the value `5` stands, which has the wrong type for `std`.
    write("p/quarve.toml", "std = 5");
    EXPECT_TRUE(resolve_error({}).starts_with("failed to canonicalize path quarve.toml: failed to parse " +
                                              path("p/quarve.toml") + ": TOML parse error at line 1, column 7\n"));
}

TEST_F(SourceResolutionTest, OneSortedEntryPerFile) {
    // Two spellings of `a.sysml` plus an include collapse into one entry. `c/d.sysml` sorts before
    // `c-d.sysml` because paths are compared by component; by bytes `-` would come before `/`.
    EXPECT_EQ(resolve({"c-d.sysml", "c/d.sysml", "a.sysml", "./a.sysml"}, {"a.sysml", "c"}),
              files({"a.sysml", "c/d.sysml", "c-d.sysml"}));
}

} // namespace
} // namespace quarve::common
