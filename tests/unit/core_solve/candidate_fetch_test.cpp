/*
 * Drives solver_fetch_candidates and SolverProvider with in-memory resolvers whose answers each
 * test lists by identifier. The fetch tests follow a usage through the resolver into the
 * CandidateCache and check which candidates survive, which faults end the fetch and what is kept
 * for the next request. The provider tests go on from there: usages become sets of candidate
 * positions, sets are ranked, and one position is chosen from a set. A position is an index into
 * the list of surviving candidates, so the expected sets and choices depend on the order in which
 * a test lists its releases.
 */
#include "core/model/identifier_checks.hpp"
#include "core/solve/candidate_fetch.hpp"
#include "core/solve/solver_provider.hpp"

#include "tests/unit/core_solve/memory_projects.hpp"
#include "tests/unit/core_solve/usages.hpp"

#include "platform/log/capture_logger.hpp"
#include "platform/semver/version.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bundra::solve {
namespace {

using namespace testing;
using platform::log::CaptureLogger;
using platform::log::LevelFilter;
using platform::log::ScopedLoggerForTesting;

// Reduces the views to their version texts in list order, so that a whole fetch result can be
// compared in one expectation, duplicates included.
std::vector<std::string> versions(const std::vector<CandidateView>& views) {
    std::vector<std::string> texts;
    for (const auto& view : views)
        texts.push_back(view.version.to_string());
    return texts;
}

// A resource usage leaves a faulty candidate out with a debug record; a directory usage names
// one project, so the same fault fails the fetch.
TEST(SolverFetchCandidates, LeavesFaultyCandidatesOutOrFailsForAPathUsage) {
    const std::string dir_id = model::path_usage_identifier("acme", "lib");
    // The parser's own message is taken here, so the expectations follow its wording. "1.0" fails
    // because a semantic version needs three numbers.
    const std::string bad_version = platform::semver::Version::parse("1.0").error().message();
    struct Case {
        std::string name;
        ScriptedResolver::Item item;
        std::string record; // after "candidate project for IRI `urn:kpar:p` "
        // The full message of the directory fetch, compared exactly, while record is only a
        // prefix: the "has invalid usage: " row leaves open what follows it.
        std::string strict;
    };
    const std::vector<Case> cases = {
        {"error item", std::unexpected(platform::MessageError("checkout failed")), "is error: checkout failed",
         "usage `acme/lib` from `/base/lib` resolved to an error"},
        {"no information", release("urn:kpar:p", std::nullopt), "did not expose a version",
         "usage `acme/lib` from `/base/lib` resolved to a project that does not expose its version"},
        {"not a semantic version", release("urn:kpar:p", "1.0"), "has invalid version `1.0`: " + bad_version,
         "usage `acme/lib` from `/base/lib` resolved to a project that has an invalid version"},
        // Valid first usages do not keep a candidate whose third usage is invalid.
        {"third usage invalid",
         release("urn:kpar:p", "1.0.0",
                 {raw_uses("urn:kpar:x"), raw_uses("urn:kpar:y"), raw_uses("urn:kpar:z", "~>1")}),
         "has invalid usage: ", "usage `acme/lib` from `/base/lib` resolved to an error"},
    };
    for (const auto& c : cases) {
        ScriptedResolver resolver;
        // The same faulty item is the only candidate under both identifiers, so the two fetches
        // differ in nothing but the kind of usage.
        resolver.items = {{"urn:kpar:p", {c.item}}, {dir_id, {c.item}}};
        CandidateCache<FlaggedMemoryProject> cache;

        // A new logger for each row keeps the count of records below free of those from earlier
        // rows.
        auto logger = std::make_shared<CaptureLogger>();
        ScopedLoggerForTesting scope(logger, LevelFilter::Debug);
        // Leaving out the only candidate empties the list, so the tolerant path ends in an error
        // too, but one that names the IRI and not the fault. The fault itself is found only in the
        // log.
        auto lenient = solver_fetch_candidates(resolver, cache, uses("urn:kpar:p"));
        ASSERT_FALSE(lenient.has_value()) << c.name;
        EXPECT_EQ(lenient.error().message(), "no valid candidates found for project IRI `urn:kpar:p`") << c.name;
        // Counted before the directory fetch runs, so the one record belongs to the resource
        // usage.
        ASSERT_EQ(logger->entries().size(), 1u) << c.name;
        EXPECT_EQ(logger->entries()[0].target, "bundra_core::solve::pubgrub");
        EXPECT_TRUE(logger->messages()[0].starts_with("candidate project for IRI `urn:kpar:p` " + c.record))
            << c.name << ": " << logger->messages()[0];

        auto strict = solver_fetch_candidates(resolver, cache, uses_dir("lib", "/base"));
        ASSERT_FALSE(strict.has_value()) << c.name;
        EXPECT_EQ(strict.error().message(), c.strict) << c.name;
        // Both fetches used this cache, so neither the emptied list nor the strict failure may
        // have left an entry.
        EXPECT_TRUE(cache.empty()) << c.name;
    }
}

TEST(SolverFetchCandidates, StrictFailureKeepsTheCandidatesFaultAsCause) {
    ScriptedResolver resolver;
    // The valid release comes first to show that it does not rescue the fetch: for a path usage
    // one faulty candidate is enough to fail it.
    resolver.items[model::path_usage_identifier("acme", "lib")] = {release("urn:kpar:p", "1.0.0"),
                                                                   release("urn:kpar:p", "1.0")};
    CandidateCache<FlaggedMemoryProject> cache;
    auto fetched = solver_fetch_candidates(resolver, cache, uses_dir("lib"));
    ASSERT_FALSE(fetched.has_value());
    EXPECT_EQ(platform::format_error_chain(fetched.error()),
              "usage `acme/lib` from `lib` (base path unknown) resolved to a project that has an invalid version  "
              "caused by: " +
                  platform::semver::Version::parse("1.0").error().message() + "\n");
    EXPECT_TRUE(cache.empty());
}

TEST(SolverFetchCandidates, AsksTheResolverOncePerIdentifierAndNeverCachesAFailure) {
    // "urn:kpar:none" is known but has no candidates, while "urn:kpar:gone", used further down, is
    // not listed at all. The two reach different errors, and neither may be cached.
    CountingResolver resolver({
        {"urn:kpar:p",
         {indexed("urn:kpar:p", "1.0.0"), release("urn:kpar:p", std::nullopt), release("urn:kpar:p", "1.0.0")}},
        {"urn:kpar:none", {}},
    });
    CandidateCache<FlaggedMemoryProject> cache;

    // The faulty second candidate is left out, so the third takes position 1; both requests
    // get the same list whatever their constraints.
    auto first = solver_fetch_candidates(resolver, cache, uses("urn:kpar:p", "^1"));
    auto second = solver_fetch_candidates(resolver, cache, uses("urn:kpar:p", "^2"));
    ASSERT_TRUE(first.has_value() && second.has_value());
    EXPECT_EQ(versions(*first), (std::vector<std::string>{"1.0.0", "1.0.0"}));
    // The list for "^2" still holds 1.0.0 twice: constraints are not applied by the fetch but
    // later, when the provider builds version sets.
    EXPECT_EQ(versions(*second), versions(*first));
    // Both survivors have version 1.0.0, so this flag is what tells them apart: the indexed one
    // kept position 0 and the plain release moved up to 1.
    EXPECT_TRUE((*first)[0].source_may_offer_multiple_versions);
    EXPECT_FALSE((*first)[1].source_may_offer_multiple_versions);

    struct Failing {
        std::string iri;
        std::string message;
    };
    for (const auto& c : std::vector<Failing>{
             {"urn:kpar:none", "no valid candidates found for project IRI `urn:kpar:none`"},
             {"urn:kpar:gone", "project IRI `urn:kpar:gone` not found: project is not present in this memory resolver"},
         }) {
        // The second attempt shows that a failure is repeated with the same message and goes back
        // to the resolver.
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto failed = solver_fetch_candidates(resolver, cache, uses(c.iri));
            ASSERT_FALSE(failed.has_value());
            EXPECT_EQ(failed.error().message(), c.message);
        }
    }
    // Two successful requests cost one call for "urn:kpar:p", whereas each failing identifier was
    // asked for on both attempts.
    EXPECT_EQ(*resolver.calls,
              (std::map<std::string, int>{{"urn:kpar:p", 1}, {"urn:kpar:none", 2}, {"urn:kpar:gone", 2}}));
    EXPECT_EQ(cache.size(), 1u);
}

TEST(SolverProvider, ChoosesVersionsAndLogsWhy) {
    SolverProvider<CountingResolver> provider(CountingResolver({
        {"urn:kpar:b", {release("urn:kpar:b", "1.0.0"), release("urn:kpar:b", "2.0.0")}},
    }));
    const auto b = remote(uses("urn:kpar:b"));
    struct Case {
        DependencyIdentifier package;
        DiscreteHashSet range;
        // An empty value is a regular answer, meaning that nothing in the range can be chosen; it
        // is distinct from a failed call, which the has_value() check rules out.
        std::optional<CandidatePosition> chosen;
        std::string record;
    };
    // For a set given by exclusion the highest allowed version wins: position 1 is 2.0.0, and with
    // 1 excluded the choice falls to 0. A listed set is handled differently: {1, 0} gives 0
    // although 2.0.0 sits at 1, and its record names only the position. The root package has no
    // versions, so even the full set yields nothing.
    const std::vector<Case> cases = {
        {b, DiscreteHashSet::full(), 1, "chose version for IRI `urn:kpar:b`: 2.0.0"},
        {b, DiscreteHashSet::exclusion({1}), 0, "chose version for IRI `urn:kpar:b`: 1.0.0"},
        {b, DiscreteHashSet::exclusion({0, 1}), std::nullopt,
         "no allowed versions for IRI `urn:kpar:b`, considered: [(1, 2.0.0), (0, 1.0.0)]"},
        {b, DiscreteHashSet::inclusion({1, 0}), 0, "choosing version for request (Some(0))"},
        {b, DiscreteHashSet::empty(), std::nullopt, "choosing version for request (None)"},
        {requested({}), DiscreteHashSet::full(), std::nullopt, "unknown version for request"},
    };
    for (const auto& c : cases) {
        auto logger = std::make_shared<CaptureLogger>();
        ScopedLoggerForTesting scope(logger, LevelFilter::Debug);
        auto chosen = provider.choose_version(c.package, c.range);
        ASSERT_TRUE(chosen.has_value()) << c.record;
        EXPECT_EQ(*chosen, c.chosen) << c.record;
        EXPECT_EQ(logger->messages(), std::vector<std::string>{c.record});
    }
}

// The priority comes from the form and size of the set. The resolver knows no projects, and the
// positions 4 and 7 stand for no real candidates. Two listed positions rank above three, while
// excluding three positions ranks the same as excluding none.
TEST(SolverProvider, DecidesExclusionSetsFirstThenTheSmallestListedSet) {
    SolverProvider<CountingResolver> provider(CountingResolver({}));
    const auto p = remote(uses("urn:kpar:p"));
    const auto full = provider.prioritize(p, DiscreteHashSet::full());
    const auto two = provider.prioritize(p, DiscreteHashSet::inclusion({4, 7}));
    const auto three = provider.prioritize(p, DiscreteHashSet::inclusion({0, 1, 2}));
    EXPECT_GT(full, two);
    EXPECT_GT(two, three);
    EXPECT_EQ(provider.prioritize(p, DiscreteHashSet::exclusion({0, 1, 2})), full);
}

TEST(SolverProvider, TurnsEachUsageIntoItsOwnVersionSet) {
    const std::string dir_id = model::path_usage_identifier("acme", "lib");
    SolverProvider<CountingResolver> provider(CountingResolver({
        {"urn:kpar:p",
         {indexed("urn:kpar:p", "1.0.0"), indexed("urn:kpar:p", "1.5.0-rc.1"), indexed("urn:kpar:p", "2.0.0")}},
        {dir_id, {indexed(dir_id, "3.0.0-alpha")}},
    }));
    // Three usages of one IRI must stay three entries in the order given, not be merged, since
    // each carries its own constraint.
    auto dependencies = provider.solver_filter_candidates(
        {uses("urn:kpar:p", "^1"), uses("urn:kpar:p"), uses("urn:kpar:p", ">=1.5.0-rc.1"), uses_dir("lib")});
    ASSERT_TRUE(dependencies.has_value());
    using List = platform::pubgrub::DependencyList<DependencyIdentifier, DiscreteHashSet>;
    // std::get throws if the provider answered with the other alternative of the variant, so a
    // missing list cannot pass unnoticed.
    const auto& list = std::get<List>(*dependencies);
    ASSERT_EQ(list.size(), 4u);
    // "^1" rules out 2.0.0 at position 2, and also 1.5.0-rc.1 at position 1, because a pre-release
    // matches only when the constraint itself names a pre-release of that same version. The third
    // usage does so and therefore gets position 1.
    EXPECT_EQ(list[0].second, DiscreteHashSet::inclusion({0}));
    EXPECT_EQ(list[1].second, DiscreteHashSet::inclusion({0, 2})); // the default "*" from the index
    EXPECT_EQ(list[2].second, DiscreteHashSet::inclusion({1, 2}));
    EXPECT_EQ(list[3].second, DiscreteHashSet::full()); // a path usage takes any candidate

    // A usage whose fetch fails fails the whole list.
    auto failed = provider.solver_filter_candidates({uses("urn:kpar:p"), uses("urn:kpar:gone")});
    // The first usage alone would succeed. The error is the one the fetch gives for the missing
    // IRI, passed on without further wording.
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(),
              "project IRI `urn:kpar:gone` not found: project is not present in this memory resolver");
}

} // namespace
} // namespace bundra::solve
