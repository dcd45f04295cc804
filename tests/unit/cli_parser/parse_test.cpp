#include "test_tree.hpp"

#include "cli/parser/parser.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace bundra::cli::testing {
namespace {

struct ParseCase {
    std::vector<std::string> words;
    std::string dump;
};

class ParsesTo : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParsesTo, MatchesDump) {
    const Outcome outcome = run(GetParam().words);
    EXPECT_EQ(outcome.exit_code, 0) << outcome.text;
    EXPECT_EQ(outcome.text, GetParam().dump);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, ParsesTo,
    ::testing::Values(
        // Global arguments are accepted at any level and seen at every level.
        ParseCase{{"-v", "sync"}, "{verbose=true} sync{verbose=true}"},
        ParseCase{{"sync", "-v"}, "{verbose=true} sync{verbose=true}"},
        // Values split at commas and accumulate over occurrences; zero values are allowed.
        ParseCase{{"sync", "--index", "a,b", "--index", "c"}, "{index=[a,b,c]} sync{index=[a,b,c]}"},
        ParseCase{{"sync", "--index", "a", "b"}, "{index=[a,b]} sync{index=[a,b]}"},
        ParseCase{{"sync", "--index"}, "{index=[]} sync{index=[]}"},
        ParseCase{{"sync", "--index=x,y"}, "{index=[x,y]} sync{index=[x,y]}"},
        // Flag counts.
        ParseCase{{"sync", "-ddd", "-d"}, "{} sync{debug=4}"},
        // Trailing var-args keep unknown options and everything after the first value.
        ParseCase{{"new", "--name", "x", "-y"}, "{} new{args=[--name,x,-y]}"},
        ParseCase{{"new", "x", "-h"}, "{} new{args=[x,-h]}"},
        // A hidden alias reads as the command's name; value parsers run on positionals.
        ParseCase{{"rm", "acme/lib"}, "{} remove{iri=pkg:bundra/acme/lib}"},
        ParseCase{{"add", "-p", "../lib", "--no-lock"}, "{} add{path=path:../lib no_lock=true}"},
        // Defaults fill absent values and are marked as such; aliases of values select.
        ParseCase{{"build"}, "{} build{compression=Deflated(default)}"},
        ParseCase{{"build", "-c", "stored"}, "{} build{compression=Stored}"},
        ParseCase{{"publish", "--trusted-publishing", "false", "--retries", "+3"}, "{} publish{mode=Never retries=3}"},
        // Visible aliases of options; optional nested commands.
        ParseCase{{"info", "--url", "urn:x", "--no-normalize"}, "{} info{iri=urn:x no_normalise=true}"},
        ParseCase{{"info", "licence"}, "{} info{} license{}"}, ParseCase{{"env"}, "{} env{}"},
        // A default neither satisfies nor violates relations; only written values do.
        ParseCase{{"info", "metamodel", "--set", "sysml", "--release-custom", "7"},
                  "{} info{} metamodel{set=SysML release_custom=7 release=20250201(default)}"},
        ParseCase{{"init", "--publisher", "acme", "--licence", "MIT", "--no-spdx"},
                  "{} init{publisher=acme license=MIT no_spdx=true}"},
        ParseCase{{"clone", "-tout", "--", "-weird"}, "{} clone{target=path:out locator=-weird}"}));

// Sets a variable for one test; the tree reads it when built.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
    ~ScopedEnv() { ::unsetenv(name_); }

private:
    const char* name_;
};

TEST(EnvironmentDefaults, ApplyWhenTheOptionIsAbsent) {
    ScopedEnv index("BUNDRA_TEST_INDEX", "x,y");
    ScopedEnv config("BUNDRA_TEST_NO_CONFIG", "true");
    EXPECT_EQ(run({"sync"}).text, "{no_config=true(env) index=[x,y](env)} sync{index=[x,y](env) no_config=true(env)}");
    EXPECT_EQ(run({"sync", "--index", "z"}).text, "{no_config=true(env) index=z} sync{index=z no_config=true(env)}");
}

TEST(EnvironmentDefaults, CountAsGivenForConflicts) {
    ScopedEnv index("BUNDRA_TEST_INDEX", "x");
    const Outcome outcome = run({"sync", "--no-index"});
    EXPECT_EQ(outcome.exit_code, 2);
    EXPECT_NE(outcome.text.find("cannot be used with"), std::string::npos) << outcome.text;
}

TEST(EnvironmentDefaults, InvalidValueIsRefused) {
    ScopedEnv config("BUNDRA_TEST_NO_CONFIG", "1");
    EXPECT_EQ(run({"sync"}).text, "error: invalid value '1' for '--no-config'\n"
                                  "  [possible values: true, false]\n\n"
                                  "For more information, try '--help'.\n");
}

TEST(TypedAccess, TakesValuesOutOnce) {
    Command root = test_tree();
    auto matches = parse_command_line(root, {"sync", "--index", "a,b", "--no-prune"});
    ASSERT_TRUE(matches.has_value());
    auto command = matches->remove_subcommand();
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->first, "sync");
    Matches& sync = command->second;
    EXPECT_TRUE(sync.get_flag("no_prune"));
    EXPECT_EQ(sync.value_source("no_prune"), ValueSource::CommandLine);
    EXPECT_EQ(sync.value_source("verbose"), ValueSource::DefaultValue);
    const auto index = expect_value("index", sync.try_remove_many<std::string>("index"));
    EXPECT_EQ(index, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(sync.contains_id("index"));
    EXPECT_EQ(expect_value("index", sync.try_remove_one<std::string>("index")), std::nullopt);
    EXPECT_EQ(expect_value("unknown", sync.try_remove_one<std::string>("unknown")), std::nullopt);
    EXPECT_FALSE(matches->remove_subcommand().has_value());
}

TEST(TypedAccess, MismatchIsADefinitionFault) {
    Command root = test_tree();
    auto matches = parse_command_line(root, {"build"});
    ASSERT_TRUE(matches.has_value());
    Matches& build = *matches->subcommand_matches();
    try {
        expect_value("compression", build.try_remove_one<std::string>("compression"));
        FAIL() << "expected a fault";
    } catch (const platform::InternalError& fault) {
        EXPECT_EQ(std::string(fault.what()),
                  "Mismatch between definition and access of `compression`. Could not downcast to std::string, "
                  "need to downcast to bundra::cli::testing::Compression\n");
    }
    EXPECT_TRUE(build.contains_id("compression"));
}

} // namespace
} // namespace bundra::cli::testing
