// Failure texts and conflict lists of solves that find no versions, run through the solver
// with a registry provider, and of hand-built proofs for the cases a solve hardly produces.

#include "core/solve/solver_conflict.hpp"
#include "core/solve/solver_error.hpp"
#include "platform/pubgrub/solver.hpp"
#include "tests/unit/core_solve/registry_provider.hpp"
#include "tests/unit/core_solve/usages.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace bundra::solve {

// Readable records in failure output.
void PrintTo(const SolverConflict& conflict, std::ostream* out) {
    // The visitor has one overload for each alternative of the variant. std::visit needs an answer
    // for each of them, so an alternative added to SolverConflict stops this file from compiling
    // until it is given a text here.
    struct Text {
        // Doubled braces print one literal brace, so the first record of the linear test reads
        // `Constraint{urn:kpar:bar, ^2.0.0, urn:kpar:foo}`. A `-` in the last place means that no
        // project is named as the dependant, as for a usage of the request itself.
        std::string operator()(const SolverConflict::Constraint& c) const {
            return fmt::format("Constraint{{{}, {}, {}}}", c.iri, c.constraint, c.required_by.value_or("-"));
        }
        // The found versions go in brackets to keep them apart from the other fields, and the last
        // field tells a defaulted constraint from a written one, as in `NoVersions{urn:kpar:lib,
        // *, [1.0.0-alpha, 1.0.0-beta], -, true}`.
        std::string operator()(const SolverConflict::NoVersions& c) const {
            return fmt::format("NoVersions{{{}, {}, [{}], {}, {}}}", c.iri, c.constraint, fmt::join(c.found, ", "),
                               c.required_by.value_or("-"), c.defaulted);
        }
        // `{:?}` quotes and escapes the reason. A reason can carry a cause chain that ends in a
        // newline, which would otherwise break the record over two lines and hide the difference
        // between two texts.
        std::string operator()(const SolverConflict::NotFound& c) const {
            return fmt::format("NotFound{{{}, {:?}}}", c.iri, c.reason);
        }
    };
    *out << std::visit(Text{}, conflict.variant);
}

namespace testing {
namespace {

namespace pubgrub = platform::pubgrub;
using Conflicts = std::vector<SolverConflict>;
using Constraint = SolverConflict::Constraint;
using NoVersions = SolverConflict::NoVersions;
using NotFound = SolverConflict::NotFound;

// The newline goes between elements only. An expected report therefore ends with an empty element
// to get its final newline, and an empty element in the middle stands for a blank line.
std::string lines(const std::vector<std::string>& lines) { return fmt::format("{}", fmt::join(lines, "\n")); }

const std::string kFoo = "urn:kpar:foo";
const std::string kBar = "urn:kpar:bar";
const std::string kBaz = "urn:kpar:baz";

TEST(PublishedFailures, LinearErrorReporting) {
    // Reports number the candidates of a project from 0, so baz 1.0.0 is alternative 0 and baz
    // 3.0.0 is alternative 1. Only foo 1.0.0 fits the request; it pulls in bar 2.0.0, which needs
    // baz at alternative 1, while the request's own ^1.0.0 admits alternative 0 alone.
    RegistryProvider provider({{kFoo, "1.0.0", {uses(kBar, "^2.0.0")}},
                               {kBar, "2.0.0", {uses(kBaz, "^3.0.0")}},
                               {kBaz, "1.0.0"},
                               {kBaz, "3.0.0"}});
    const SolverError error = expect_failure(provider, {uses(kFoo, "^1.0.0"), uses(kBaz, "^1.0.0")});
    // A package shows the usage the solver met first: bar's need of baz ^3.0.0 names baz by the
    // root's usage.
    EXPECT_EQ(error.message(),
              lines({"failed to satisfy usage constraints:",
                     "Because IRI `urn:kpar:foo` (^1.0.0) alternative nr 0 depends on IRI `urn:kpar:bar` (^2.0.0) "
                     "alternative nr 0 and IRI `urn:kpar:bar` (^2.0.0) alternative nr 0 depends on IRI `urn:kpar:baz` "
                     "(^1.0.0) alternative nr 1, IRI `urn:kpar:foo` (^1.0.0) alternative nr 0 depends on IRI "
                     "`urn:kpar:baz` (^1.0.0) alternative nr 1.",
                     "So, because requested project(s) alternative nr 0 depends on IRI `urn:kpar:foo` (^1.0.0) "
                     "alternative nr 0 and requested project(s) alternative nr 0 depends on IRI `urn:kpar:baz` "
                     "(^1.0.0) alternative nr 0, version solving failed.",
                     ""}));
    // The records keep the constraint of the dependant's own usage: bar's need of baz is ^3.0.0
    // here although the text prints baz with ^1.0.0. Usages of the request carry no dependant. The
    // vectors compare in order, so a changed walk through the proof fails this check too.
    EXPECT_EQ(solver_error_conflicts(error), (Conflicts{{Constraint{kBar, "^2.0.0", kFoo}},
                                                        {Constraint{kBaz, "^3.0.0", kBar}},
                                                        {Constraint{kFoo, "^1.0.0", std::nullopt}},
                                                        {Constraint{kBaz, "^1.0.0", std::nullopt}}}));
}

TEST(PublishedFailures, BranchingErrorReporting) {
    const std::string a = "urn:kpar:a", b = "urn:kpar:b", x = "urn:kpar:x", y = "urn:kpar:y";
    // Both versions of foo fit the request, so the proof must rule out each one. foo 1.1.0 (nr 1)
    // wants y ^1.0.0 while its x wants y ^2.0.0; foo 1.0.0 (nr 0) has the same clash over b, by
    // way of a.
    RegistryProvider provider({{kFoo, "1.0.0", {uses(a, "^1.0.0"), uses(b, "^1.0.0")}},
                               {kFoo, "1.1.0", {uses(x, "^1.0.0"), uses(y, "^1.0.0")}},
                               {a, "1.0.0", {uses(b, "^2.0.0")}},
                               {b, "1.0.0"},
                               {b, "2.0.0"},
                               {x, "1.0.0", {uses(y, "^2.0.0")}},
                               {y, "1.0.0"},
                               {y, "2.0.0"}});
    const SolverError error = expect_failure(provider, {uses(kFoo, "^1.0.0")});
    // Why foo 1.1.0 fails is needed again at the end, so its line is numbered and referred back to.
    EXPECT_EQ(error.message(),
              lines({"failed to satisfy usage constraints:",
                     "Because IRI `urn:kpar:x` (^1.0.0) alternative nr 0 depends on IRI `urn:kpar:y` (^1.0.0) "
                     "alternative nr 1 and IRI `urn:kpar:foo` (^1.0.0) alternative nr 1 depends on IRI `urn:kpar:x` "
                     "(^1.0.0) alternative nr 0, IRI `urn:kpar:foo` (^1.0.0) alternative nr 1 depends on IRI "
                     "`urn:kpar:y` (^1.0.0) alternative nr 1.",
                     "And because IRI `urn:kpar:foo` (^1.0.0) alternative nr 1 depends on IRI `urn:kpar:y` (^1.0.0) "
                     "alternative nr 0, IRI `urn:kpar:foo` (^1.0.0) alternative nr 1 is forbidden. (1)",
                     "",
                     "Because IRI `urn:kpar:a` (^1.0.0) alternative nr 0 depends on IRI `urn:kpar:b` (^1.0.0) "
                     "alternative nr 1 and IRI `urn:kpar:foo` (^1.0.0) alternative nr 0 depends on IRI `urn:kpar:a` "
                     "(^1.0.0) alternative nr 0, IRI `urn:kpar:foo` (^1.0.0) alternative nr 0 depends on IRI "
                     "`urn:kpar:b` (^1.0.0) alternative nr 1.",
                     "And because IRI `urn:kpar:foo` (^1.0.0) alternative nr 0 depends on IRI `urn:kpar:b` (^1.0.0) "
                     "alternative nr 0, IRI `urn:kpar:foo` (^1.0.0) alternative nr 0 is forbidden.",
                     "And because IRI `urn:kpar:foo` (^1.0.0) alternative nr 1 is forbidden (1), IRI `urn:kpar:foo` "
                     "(^1.0.0) one of alternatives 1, and 0 is forbidden.",
                     "So, because requested project(s) alternative nr 0 depends on IRI `urn:kpar:foo` (^1.0.0) one of "
                     "alternatives 1, and 0, version solving failed.",
                     ""}));
    // The list does not follow the order of the text: foo's own usage of y comes first here but
    // closes its branch in the report. y and b each appear twice, once per dependant, since the
    // two differing constraints are what clashes.
    EXPECT_EQ(solver_error_conflicts(error), (Conflicts{{Constraint{y, "^1.0.0", kFoo}},
                                                        {Constraint{y, "^2.0.0", x}},
                                                        {Constraint{x, "^1.0.0", kFoo}},
                                                        {Constraint{b, "^2.0.0", a}},
                                                        {Constraint{a, "^1.0.0", kFoo}},
                                                        {Constraint{b, "^1.0.0", kFoo}},
                                                        {Constraint{kFoo, "^1.0.0", std::nullopt}}}));
}

// A case is a set of releases and a request that cannot be met from them. The conflict record and
// the whole message are both expected, because the wording depends on the record: a defaulted
// constraint gives "no usable version", a written one "requested version unavailable".
struct SingleProjectCase {
    std::string name;
    std::vector<Release> releases;
    std::vector<CoalescingUsage> requested;
    Conflicts conflicts;
    std::string text;
};

// One project was found but none of its versions will do: the failure says so in its own words.
TEST(SingleProjectFailure, ListsTheVersionsFound) {
    const std::string lib = "urn:kpar:lib";
    // The found versions are listed in ascending order without repeats, whatever order the
    // provider holds them in: beta before alpha comes back as alpha, beta, and the two entries of
    // 1.2.0 give one. Versions differing only in build metadata stay separate. A bare `2` in a
    // request is shown as `^2`.
    const std::vector<SingleProjectCase> cases = {
        {"DefaultConstraintMissesPreReleases",
         {{lib, "1.0.0-beta", {}, true}, {lib, "1.0.0-alpha"}},
         {uses(lib)},
         {{NoVersions{lib, "*", {"1.0.0-alpha", "1.0.0-beta"}, std::nullopt, true}}},
         "no usable version: project `urn:kpar:lib`\nwas found, but the default version constraint `*`\nwas not "
         "satisfied by any of the found versions:\n`1.0.0-alpha`, `1.0.0-beta`"},
        {"RequestedConstraintMissesEveryVersion",
         {{lib, "1.0.0"}, {lib, "1.2.0"}, {lib, "1.2.0", {}, true}},
         {uses(lib, "2")},
         {{NoVersions{lib, "^2", {"1.0.0", "1.2.0"}, std::nullopt, false}}},
         "requested version unavailable: project `urn:kpar:lib`\nwas found, but the requested version constraint "
         "`^2`\nwas not satisfied by any of the found versions:\n`1.0.0`, `1.2.0`"},
        {"BuildMetadataTellsVersionsApart",
         {{lib, "1.0.0+b"}, {lib, "1.0.0+a"}, {lib, "0.9.0"}},
         {uses(lib, ">=2")},
         {{NoVersions{lib, ">=2", {"0.9.0", "1.0.0+a", "1.0.0+b"}, std::nullopt, false}}},
         "requested version unavailable: project `urn:kpar:lib`\nwas found, but the requested version constraint "
         "`>=2`\nwas not satisfied by any of the found versions:\n`0.9.0`, `1.0.0+a`, `1.0.0+b`"},
        // Of two usages of one project, the one whose constraint gave the empty set is named.
        {"TheUsageThatLeftNothingIsNamed",
         {{lib, "1.0.0"}},
         {uses(lib), uses(lib, "^2")},
         {{NoVersions{lib, "^2", {"1.0.0"}, std::nullopt, false}}},
         "requested version unavailable: project `urn:kpar:lib`\nwas found, but the requested version constraint "
         "`^2`\nwas not satisfied by any of the found versions:\n`1.0.0`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegistryProvider provider(c.releases);
        const SolverError error = expect_failure(provider, c.requested);
        // The records are compared before the text, so that a failure shows first whether the
        // proof was read differently or only the wording changed.
        EXPECT_EQ(solver_error_conflicts(error), c.conflicts);
        EXPECT_EQ(error.message(), c.text);
    }
}

TEST(SeveralConflicts, UseTheStandardReportAndShowPathUsagesUnconstrained) {
    const std::string x = "urn:kpar:x";
    // x has only 1.0.0, so lib's ^5 leaves no candidate, and lib is the only thing requested. The
    // failure thus rests on two facts: x has no fitting version, and the request needs lib.
    RegistryProvider provider({{"pkg:bundra/acme/lib", "1.0.0", {uses(x, "^5")}}, {x, "1.0.0"}});
    const SolverError error = expect_failure(provider, {uses_dir("lib", "/work")});
    // The first record alone would bring up the single-project wording; the second one keeps the
    // report in its standard form. The path usage is recorded under the project's IRI, with `*`
    // because it states no constraint, while the text below names it by its directory.
    EXPECT_EQ(solver_error_conflicts(error), (Conflicts{{NoVersions{x, "^5", {"1.0.0"}, "pkg:bundra/acme/lib", false}},
                                                        {Constraint{"pkg:bundra/acme/lib", "*", std::nullopt}}}));
    EXPECT_EQ(error.message(),
              "failed to satisfy usage constraints:\nBecause `acme/lib` from `/work/lib` depends on IRI `urn:kpar:x` "
              "(^5) no valid alternatives and requested project(s) alternative nr 0 depends on `acme/lib` from "
              "`/work/lib`, version solving failed.\n");
}

const std::string kA = "urn:kpar:a";
const std::string kB = "urn:kpar:b";
const std::string kC = "urn:kpar:c";

// Wraps a plain text as an error, to serve as the underlying cause inside the resolution failures
// below.
platform::ErrorPtr message_error(std::string text) { return platform::make_error<platform::MessageError>(text); }

// One failure of the provider and the three views of it: the message, the conflict records and the
// printed chain. They are kept apart because a cause may show in one of them and not in another.
struct ProviderFailureCase {
    std::string name;
    std::vector<CoalescingUsage> requested;
    model::SolverResolutionError failure; // of fetching c's candidates
    std::string text;
    Conflicts conflicts;
    std::string causes; // of the printed chain, after the text
};

// a 1.0.0 needs b and then c; c cannot be fetched.
TEST(ProviderFailures, NameThePackageAndTheUsageThatFailed) {
    using E = model::SolverResolutionError;
    // Only an invalid version and a missing project give a record here; a failed resolver and a
    // broken candidate leave the list empty. The record of the invalid version takes its cause
    // into the reason. "index offline" is already part of the message, so the chain adds nothing
    // after it. In the last case c is requested directly, so the text speaks of the project(s) to
    // retrieve and names no dependant.
    const std::vector<ProviderFailureCase> cases = {
        {"UsageOfARemotePackage",
         {uses(kA, "^1")},
         E::InvalidResolvedVersion{"IRI `urn:kpar:c`", message_error("unexpected character 'x'")},
         "failed to retrieve usages of `IRI `urn:kpar:a` (^1)`: usage IRI `urn:kpar:c` resolved to a project that "
         "has an invalid version",
         {{NotFound{kC, "usage IRI `urn:kpar:c` resolved to a project that has an invalid version  caused by: "
                        "unexpected character 'x'\n"}}},
         "  caused by: unexpected character 'x'\n"},
        {"ResolverFailed",
         {uses(kA, "^1")},
         E::Resolution{message_error("index offline")},
         "failed to retrieve usages of `IRI `urn:kpar:a` (^1)`: resolution error: index offline",
         {},
         ""},
        {"CandidateWasAnError",
         {uses(kA, "^1")},
         E::ResolvedError{"IRI `urn:kpar:c`", message_error("archive truncated")},
         "failed to retrieve usages of `IRI `urn:kpar:a` (^1)`: usage IRI `urn:kpar:c` resolved to an error",
         {},
         "  caused by: archive truncated\n"},
        {"RequestedUsage",
         {uses(kB), uses(kC, "^2")},
         E::NotFound{"IRI `urn:kpar:c` (^2)", "project is not present in this memory resolver"},
         "failed to retrieve project(s): project IRI `urn:kpar:c` (^2) not found: project is not present in this "
         "memory resolver",
         {{NotFound{kC, "project IRI `urn:kpar:c` (^2) not found: project is not present in this memory resolver"}}},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The provider is built anew for each case, so a failure set in one pass cannot carry over
        // into the next. c has no release here: what happens on asking for it is decided by the
        // failure set below.
        RegistryProvider provider({{kA, "1.0.0", {uses(kB), uses(kC)}}, {kB, "1.0.0"}});
        provider.fail(kC, c.failure);
        const SolverError error = expect_failure(provider, c.requested);
        EXPECT_EQ(error.message(), c.text);
        // The text shows the provider error's own message; its causes follow in the chain.
        EXPECT_EQ(platform::format_error_chain(error), c.text + c.causes);
        EXPECT_EQ(solver_error_conflicts(error), c.conflicts);
    }
}

TEST(ProviderFailures, ChoosingAVersionNamesThePackage) {
    using E = model::SolverResolutionError;
    // The error is built directly, with no candidate snapshots, since the message needs nothing
    // beyond the package and the provider's error.
    const SolverError error(
        pubgrub::ErrorChoosingVersion<DependencyIdentifier, E>{remote(uses(kA, "^1")),
                                                               E::NoValidCandidates{"IRI `urn:kpar:a` (^1)"}},
        {});
    EXPECT_EQ(error.message(), "unable to select version of `IRI `urn:kpar:a` (^1)`: no valid candidates found for "
                               "project IRI `urn:kpar:a` (^1)");
    // Failing to choose a version says nothing about which usages clash, so no record comes out of
    // it.
    EXPECT_EQ(solver_error_conflicts(error), Conflicts{});
}

// Proofs put together by hand, for facts a solve with this provider seldom leaves behind.
using Tree = SolverDerivationTree;
using TreePtr = pubgrub::DerivationTreePtr<DependencyIdentifier, DiscreteHashSet>;
using S = DiscreteHashSet;

// Makes a leaf of a proof: one external fact with no causes of its own. Nodes are shared and
// const, so one leaf can stand in several places of a tree, as `not_root` could below.
TreePtr fact(pubgrub::External<DependencyIdentifier, DiscreteHashSet> external) {
    return std::make_shared<const Tree>(Tree{std::move(external)});
}

// Joins two causes into an inner node. Its first two fields stay empty: the tests that build such
// nodes check the conflict records only, which come from the leaves, and not the text of the
// report.
TreePtr derived(TreePtr cause1, TreePtr cause2) {
    return std::make_shared<const Tree>(
        Tree{pubgrub::Derived<DependencyIdentifier, DiscreteHashSet>{{}, std::nullopt, cause1, cause2}});
}

// States that `package`, at the positions in `versions`, needs `dependency` at the positions in
// `dependency_versions`. The sets hold positions in a candidate list, not versions:
// `S::singleton(1)` for x means 2.0.0. An empty set for the dependency means that none of its
// candidates fits.
TreePtr depends(const DependencyIdentifier& package, S versions, const DependencyIdentifier& dependency,
                S dependency_versions) {
    return fact(pubgrub::FromDependencyOf<DependencyIdentifier, DiscreteHashSet>{
        package, std::move(versions), dependency, std::move(dependency_versions)});
}

// `index` has to agree with the positions used in the sets of the proof, as it is what ties a set
// back to a version and its usages.
CandidateSnapshot snapshot(CandidatePosition index, const std::string& version,
                           std::vector<CoalescingUsage> usages = {}) {
    return CandidateSnapshot{index, platform::semver::Version::parse(version).value(), std::move(usages), false};
}

// x has 1.0.0 at 0 and 2.0.0 at 1; b needs x twice, as ^2 and as ^1; c needs x >=1.
SolverError proof_error(TreePtr tree) {
    const std::string x = "urn:kpar:x";
    // The usages of b and c decide which constraint a record shows. Over x, ^2 gives {1}, ^1 gives
    // {0} and >=1 gives {0, 1}. `urn:kpar:d` and `urn:kpar:gone` are left out on purpose, for the
    // cases of a project without candidates.
    CandidateSnapshots snapshots = {
        {x, {snapshot(0, "1.0.0"), snapshot(1, "2.0.0")}},
        {kB, {snapshot(0, "1.0.0", {uses(x, "^2"), uses(x, "^1")})}},
        {kC, {snapshot(0, "1.0.0", {uses(x, ">=1")})}},
    };
    // The error gets its own copy of the root node, while the snapshots are moved in, as nothing
    // else here needs them.
    return SolverError(pubgrub::NoSolution<DependencyIdentifier, DiscreteHashSet>{*tree}, std::move(snapshots));
}

struct ProofCase {
    std::string name;
    TreePtr tree;
    Conflicts conflicts;
};

TEST(ProofWalk, RecordsEachFactOnceWithTheUsageThatAskedForIt) {
    const std::string x = "urn:kpar:x";
    // The request is a package of its own in the proof. Its usages count as nobody's, so records
    // made from them have no dependant.
    const DependencyIdentifier root = requested({uses(x, "^1")});
    const DependencyIdentifier px = remote(uses(x, "^1")), pb = remote(uses(kB)), pc = remote(uses(kC));
    // This fact names no usage and must leave no record; the first case places it beside a
    // repeated fact to show that neither adds to the list.
    const TreePtr not_root = fact(pubgrub::NotRoot<DependencyIdentifier, DiscreteHashSet>{root, 0});
    // An empty dependency set turns a dependency into a NoVersions record: d's need of x <2 lists
    // both versions of x, and the need of `gone` lists none. A NoVersions fact lists the versions
    // in its set, so {1} gives 2.0.0, and falls back to all of them when the set is empty. Facts
    // about the request's own versions, or with the request as the dependency, add nothing.
    const std::vector<ProofCase> cases = {
        // b's usage ^1 gave exactly {0}; c's >=1 gives more, so c's first usage of x is named.
        {"RepeatedFactsAndTwoDependants",
         derived(derived(depends(pb, S::singleton(0), px, S::singleton(0)),
                         depends(pc, S::singleton(0), px, S::singleton(0))),
                 derived(depends(pb, S::singleton(0), px, S::singleton(0)), not_root)),
         {{Constraint{x, "^1", kB}}, {Constraint{x, ">=1", kC}}}},
        {"NoVersionsListsTheVersionsOfTheSetOrAll",
         derived(fact(pubgrub::NoVersions<DependencyIdentifier, DiscreteHashSet>{px, S::singleton(1)}),
                 derived(fact(pubgrub::NoVersions<DependencyIdentifier, DiscreteHashSet>{px, S::empty()}),
                         fact(pubgrub::NoVersions<DependencyIdentifier, DiscreteHashSet>{root, S::full()}))),
         {{NoVersions{x, "^1", {"2.0.0"}, std::nullopt, false}},
          {NoVersions{x, "^1", {"1.0.0", "2.0.0"}, std::nullopt, false}}}},
        // A dependant without snapshots: the dependency's own usage stands in.
        {"DependantWithoutCandidates",
         derived(depends(remote(uses("urn:kpar:d")), S::full(), remote(uses(x, "<2")), S::empty()),
                 depends(pb, S::singleton(0), root, S::full())),
         {{NoVersions{x, "<2", {"1.0.0", "2.0.0"}, "urn:kpar:d", false}}}},
        {"ProjectWithoutCandidates",
         depends(root, S::singleton(0), remote(uses("urn:kpar:gone", "^3")), S::empty()),
         {{NoVersions{"urn:kpar:gone", "^3", {}, std::nullopt, false}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each tree is read against the same snapshots, so the cases differ in their proofs alone.
        // The order of the records counts as well.
        EXPECT_EQ(solver_error_conflicts(proof_error(c.tree)), c.conflicts);
    }
}

TEST(ProofWalk, ASingleFactIsTheStandardSentence) {
    const std::string x = "urn:kpar:x";
    // One constraint record is not worded as a missing version.
    const SolverError constraint =
        proof_error(depends(requested({uses(x, "^1")}), S::singleton(0), remote(uses(x, "^1")), S::singleton(1)));
    // The dependency set {1} is not empty, so the fact stays a Constraint even though it is the
    // only record, and the message keeps the standard heading. The request is the dependant, hence
    // no name in the last field.
    EXPECT_EQ(solver_error_conflicts(constraint), (Conflicts{{Constraint{x, "^1", std::nullopt}}}));
    EXPECT_EQ(constraint.message(), "failed to satisfy usage constraints:\nrequested project(s) alternative nr 0 "
                                    "depends on IRI `urn:kpar:x` (^1) alternative nr 1\n");
    // A project nothing was found for: the list of found versions is empty.
    const SolverError gone = proof_error(
        depends(requested({uses(x, "^1")}), S::singleton(0), remote(uses("urn:kpar:gone", "^3")), S::empty()));
    // The request asks only for x, so the constraint ^3 comes from the usage held by the
    // dependency itself. With no versions to join, the text ends at the newline after the colon.
    EXPECT_EQ(gone.message(), "requested version unavailable: project `urn:kpar:gone`\nwas found, but the requested "
                              "version constraint `^3`\nwas not satisfied by any of the found versions:\n");
}
} // namespace
} // namespace testing
} // namespace bundra::solve
