/*
 * Runs whole solves over resolvers held in memory and checks what a caller gets back: the chosen
 * versions, the error texts, the conflicts drawn from an error and the candidate snapshots it
 * carries. Chosen versions are compared as a map from IRI to version, so a package too many fails
 * a test just as a missing one does. Failing solves go through `expect_error`, except the
 * environment's, which is checked in place. The order of the candidates given to a resolver
 * matters, since positions decide between allowed versions and show up in messages as alternative
 * numbers.
 */
#include "core/solve/solve_usages.hpp"
#include "core/solve/solve_usages_in_env.hpp"
#include "core/solve/solver_conflict.hpp"

#include "tests/unit/core_solve/memory_projects.hpp"
#include "tests/unit/core_solve/usages.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace bundra::solve {
namespace {

using namespace testing;
using Usages = std::vector<model::InterchangeProjectUsage>;
using Versions = std::map<std::string, std::string>;

// The resolver is taken by value, so a test that passes a named one can use it again for a second
// solve. An unexpected success is recorded without ending the test, and an empty no-solution error
// is returned so that the caller's checks still have something to read.
template <class R>
SolverError expect_error(Usages usages, R resolver) {
    auto solved = solve_usages(std::move(usages), std::nullopt, std::move(resolver));
    if (solved) {
        ADD_FAILURE() << "expected the solve to fail";
        return SolverError(platform::pubgrub::NoSolution<DependencyIdentifier, DiscreteHashSet>{}, {});
    }
    return solved.error();
}

TEST(SolveUsages, SolvesEveryReachablePackageOnceAndFetchesEachIdentifierOnce) {
    // a needs b ^1 and c; c needs b >=1.2 and d; d needs a (a cycle back to the start).
    CountingResolver resolver({
        {"urn:kpar:a", {release("urn:kpar:a", "1.0.0", {raw_uses("urn:kpar:b", "^1"), raw_uses("urn:kpar:c")})}},
        {"urn:kpar:b",
         {indexed("urn:kpar:b", "1.0.0"), indexed("urn:kpar:b", "1.5.0"), indexed("urn:kpar:b", "2.0.0")}},
        {"urn:kpar:c", {release("urn:kpar:c", "0.3.0", {raw_uses("urn:kpar:b", ">=1.2"), raw_uses("urn:kpar:d")})}},
        {"urn:kpar:d", {release("urn:kpar:d", "4.0.0", {raw_uses("urn:kpar:a")})}},
        {"urn:kpar:unused", {release("urn:kpar:unused", "1.0.0")}},
    });
    // This pointer to the counts is taken before the resolver is moved into the solve, so the
    // counts can be read afterwards without touching the moved-from object.
    const auto calls = resolver.calls;
    // The same IRI asked twice with different constraints is one package.
    auto solved = solve_usages(
        {resource_usage("urn:kpar:a"), resource_usage("urn:kpar:b", "<2"), resource_usage("urn:kpar:a", "^1")},
        std::nullopt, std::move(resolver));
    ASSERT_TRUE(solved.has_value()) << solved.error().message();
    // For b, ^1 allows positions 0 and 1, >=1.2 allows 1 and 2, and <2 allows 0 and 1; only
    // position 1, version 1.5.0, is in all three.
    EXPECT_EQ(
        versions_of(*solved),
        (Versions{{"urn:kpar:a", "1.0.0"}, {"urn:kpar:b", "1.5.0"}, {"urn:kpar:c", "0.3.0"}, {"urn:kpar:d", "4.0.0"}}));
    // Comparing the whole map also shows that the unused package was never asked for, and that
    // neither the cycle back to a nor the several constraints on b cost a second fetch.
    EXPECT_EQ(*calls,
              (std::map<std::string, int>{{"urn:kpar:a", 1}, {"urn:kpar:b", 1}, {"urn:kpar:c", 1}, {"urn:kpar:d", 1}}));
}

// The root stands for the request itself and is not listed, so an empty request succeeds with an
// empty result.
TEST(SolveUsages, NoUsagesSolveTheRootAlone) {
    auto solved = solve_usages(Usages{}, std::nullopt, CountingResolver({}));
    ASSERT_TRUE(solved.has_value());
    EXPECT_TRUE(solved->empty());
}

// Usages without a constraint leave pre-releases out only when a candidate comes from an index;
// a constraint that names a pre-release opts in to it.
TEST(SolveUsages, ChoosesVersionsByConstraintDefaultAndCandidateOrder) {
    // Both variants hold the same versions and differ only in the flag. The list is out of version
    // order so that the two ways of choosing give different answers: the lowest position is 1.0.0,
    // the highest version is at position 1.
    const auto mixed = [](bool from_index) {
        return std::vector<FlaggedMemoryProject>{release("urn:kpar:p", "1.0.0", {}, from_index),
                                                 release("urn:kpar:p", "2.0.0-beta.1", {}, from_index),
                                                 release("urn:kpar:p", "1.1.0", {}, from_index)};
    };
    struct Case {
        std::string name;
        std::vector<FlaggedMemoryProject> candidates;
        std::optional<std::string> constraint;
        std::string chosen;
    };
    // Under >=1.0.1 the pre-release is higher than the bound but is not named by it, so only
    // position 2 is left. In the caret case ^1.0 lists positions 0 and 1, and 1.2.0 wins over the
    // higher 1.5.0 by coming first.
    const std::vector<Case> cases = {
        // The default "*" lists positions 0 and 2; a listed set is decided by position.
        {"index, no constraint", mixed(true), std::nullopt, "1.0.0"},
        // Every candidate allowed: the highest version, and a pre-release of 2.0.0 is above 1.x.
        {"single sources, no constraint", mixed(false), std::nullopt, "2.0.0-beta.1"},
        {"index, pre-release named", mixed(true), "^2.0.0-beta", "2.0.0-beta.1"},
        {"index, release range", mixed(true), ">=1.0.1", "1.1.0"},
        {"caret lists by position",
         {indexed("urn:kpar:p", "1.2.0"), indexed("urn:kpar:p", "1.5.0"), indexed("urn:kpar:p", "2.0.0")},
         "^1.0",
         "1.2.0"},
    };
    for (const auto& c : cases) {
        auto solved = solve_usages({resource_usage("urn:kpar:p", c.constraint)}, std::nullopt,
                                   CountingResolver({{"urn:kpar:p", c.candidates}}));
        // This has to be an assertion that ends the test, because the next line reads the
        // solution.
        ASSERT_TRUE(solved.has_value()) << c.name << ": " << solved.error().message();
        EXPECT_EQ(versions_of(*solved), (Versions{{"urn:kpar:p", c.chosen}})) << c.name;
    }
}

TEST(SolveUsages, ReportsASingleProjectWithoutUsableVersion) {
    struct Case {
        std::string name;
        std::vector<FlaggedMemoryProject> candidates;
        std::optional<std::string> constraint;
        std::string text;
    };
    // The two openings tell a default constraint from one that was asked for. The versions found
    // are printed in ascending order and without repeats, whatever the candidate order: 1.2.0,
    // 1.0.0, 1.2.0 comes out as two entries.
    const std::vector<Case> cases = {
        {"only pre-releases in an index",
         {indexed("urn:kpar:p", "1.0.0-beta"), indexed("urn:kpar:p", "1.0.0-alpha")},
         std::nullopt,
         "no usable version: project `urn:kpar:p`\nwas found, but the default version constraint `*`\nwas not "
         "satisfied by any of the found versions:\n`1.0.0-alpha`, `1.0.0-beta`"},
        {"constraint above every version",
         {release("urn:kpar:p", "1.2.0"), release("urn:kpar:p", "1.0.0"), indexed("urn:kpar:p", "1.2.0")},
         "^2",
         "requested version unavailable: project `urn:kpar:p`\nwas found, but the requested version constraint "
         "`^2`\nwas not satisfied by any of the found versions:\n`1.0.0`, `1.2.0`"},
    };
    for (const auto& c : cases) {
        const auto error = expect_error({resource_usage("urn:kpar:p", c.constraint)},
                                        CountingResolver({{"urn:kpar:p", c.candidates}}));
        EXPECT_EQ(error.message(), c.text) << c.name;
    }
}

// The alternative numbers in the message are positions: ^1 selects b at 0, which is 1.0.0, and ^2
// selects b at 1, which is 2.0.0. As a and c have one version each, there is no other choice to
// fall back on.
TEST(SolveUsages, ReportsAConflictBetweenPackagesWithEveryFetchedCandidate) {
    // a needs b ^1, c needs b ^2: no b serves both. d is fetched but plays no part.
    CountingResolver resolver({
        {"urn:kpar:a", {release("urn:kpar:a", "1.0.0", {raw_uses("urn:kpar:b", "^1")})}},
        {"urn:kpar:b", {release("urn:kpar:b", "1.0.0"), release("urn:kpar:b", "2.0.0")}},
        {"urn:kpar:c", {release("urn:kpar:c", "1.0.0", {raw_uses("urn:kpar:b", "^2")})}},
        {"urn:kpar:d", {release("urn:kpar:d", "1.0.0")}},
    });
    const auto error = expect_error(
        {resource_usage("urn:kpar:d"), resource_usage("urn:kpar:a"), resource_usage("urn:kpar:c")}, resolver);
    // A package shows the usage it was first met by, so c's need of b displays a's constraint.
    EXPECT_EQ(error.message(),
              "failed to satisfy usage constraints:\n"
              "Because IRI `urn:kpar:a` depends on IRI `urn:kpar:b` (^1) alternative nr 0 and IRI `urn:kpar:c` "
              "alternative nr 0 depends on IRI `urn:kpar:b` (^1) alternative nr 1, IRI `urn:kpar:a` and IRI "
              "`urn:kpar:c` are incompatible.\n"
              "So, because requested project(s) alternative nr 0 depends on IRI `urn:kpar:a` and requested project(s) "
              "alternative nr 0 depends on IRI `urn:kpar:c`, version solving failed.\n");
    // Unlike the message, the conflicts carry each requester's own constraint, so c's need of b
    // shows ^2 here. A requested usage has no requester, and one without a constraint is shown as
    // `*`. The unrelated d does not appear.
    EXPECT_EQ(solver_error_conflicts(error), (std::vector<SolverConflict>{
                                                 {SolverConflict::Constraint{"urn:kpar:b", "^1", "urn:kpar:a"}},
                                                 {SolverConflict::Constraint{"urn:kpar:b", "^2", "urn:kpar:c"}},
                                                 {SolverConflict::Constraint{"urn:kpar:a", "*", std::nullopt}},
                                                 {SolverConflict::Constraint{"urn:kpar:c", "*", std::nullopt}},
                                             }));
    // The snapshots cover d too, although it plays no part in the proof.
    ASSERT_EQ(error.candidates().size(), 4u);
    const auto& b = error.candidates().at("urn:kpar:b");
    ASSERT_EQ(b.size(), 2u);
    // An index is the candidate's position in the resolver's list, which ties a snapshot to the
    // alternative numbers of the message.
    EXPECT_EQ(b[0].index, 0u);
    EXPECT_EQ(b[1].index, 1u);
    EXPECT_EQ(b[1].version.to_string(), "2.0.0");
    EXPECT_EQ(error.candidates().at("urn:kpar:a").at(0).usages.at(0).id, "urn:kpar:b");
}

TEST(SolveUsages, SurfacesAResolverFailureAsTheProvidersError) {
    ScriptedResolver resolver;
    // Only a is scripted to succeed. An IRI in `failures` gives a resolution error, while one in
    // neither table is reported as not found, and the two are told apart below.
    resolver.items["urn:kpar:a"] = {release("urn:kpar:a", "1.0.0", {raw_uses("urn:kpar:broken")})};
    resolver.failures["urn:kpar:broken"] = "index unreachable";

    // Found while listing a's usages: the failure names a, and a's snapshot stays.
    const auto nested = expect_error({resource_usage("urn:kpar:a")}, resolver);
    EXPECT_EQ(nested.message(), "failed to retrieve usages of `IRI `urn:kpar:a``: resolution error: index unreachable");
    EXPECT_EQ(nested.candidates().size(), 1u);
    EXPECT_TRUE(nested.candidates().contains("urn:kpar:a"));
    // A resolution error says nothing about constraints, so it yields no conflicts.
    EXPECT_TRUE(solver_error_conflicts(nested).empty());

    // Among the requested usages themselves; a package whose fetch failed has no snapshot.
    const auto direct =
        expect_error({resource_usage("urn:kpar:a"), resource_usage("urn:kpar:missing", "^1")}, resolver);
    EXPECT_EQ(direct.message(),
              "failed to retrieve project(s): project IRI `urn:kpar:missing` (^1) not found: not in the script");
    // A project that was not found does become a conflict entry, with the same text as in the
    // message but without its opening.
    EXPECT_EQ(solver_error_conflicts(direct),
              (std::vector<SolverConflict>{{SolverConflict::NotFound{
                  "urn:kpar:missing", "project IRI `urn:kpar:missing` (^1) not found: not in the script"}}}));
}

// The app needs both the library and dep, yet the result leaves the library out, since the table
// supplied it and not the environment. The 9.9.9 copy would show up in the compared map if the
// environment's version were listed.
TEST(SolveUsagesInEnv, ListsOnlyWhatTheEnvironmentSupplied) {
    model::StdlibTable stdlib;
    model::ProjectContents library = release("urn:kpar:stdlib", "1.0.0");
    stdlib["urn:kpar:stdlib"] = {library};
    // The environment's own copy of the library is never asked for: the table answers first.
    resolve::MemoryResolver<FlaggedMemoryProject> environment({
        {"urn:kpar:app", {release("urn:kpar:app", "2.0.0", {raw_uses("urn:kpar:stdlib"), raw_uses("urn:kpar:dep")})}},
        {"urn:kpar:dep", {release("urn:kpar:dep", "0.1.0")}},
        {"urn:kpar:stdlib", {release("urn:kpar:stdlib", "9.9.9")}},
    });
    auto listed = solve_usages_in_env({resource_usage("urn:kpar:app")}, environment, stdlib);
    ASSERT_TRUE(listed.has_value()) << listed.error().message();
    EXPECT_EQ(versions_of(*listed), (Versions{{"urn:kpar:app", "2.0.0"}, {"urn:kpar:dep", "0.1.0"}}));

    // With an empty environment and an empty table nothing can supply the app, so the solve fails
    // instead of returning an empty list.
    auto nothing = solve_usages_in_env({resource_usage("urn:kpar:app")},
                                       resolve::MemoryResolver<FlaggedMemoryProject>(), model::StdlibTable{});
    ASSERT_FALSE(nothing.has_value());
    EXPECT_EQ(nothing.error().message(), "failed to retrieve project(s): project IRI `urn:kpar:app` not found: project "
                                         "is not present in this memory resolver");
}

} // namespace
} // namespace bundra::solve
