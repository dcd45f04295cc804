#include "core/solve/solve_usages.hpp"

#include "tests/unit/core_solve/memory_projects.hpp"
#include "tests/unit/core_solve/usages.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace bundra::solve {
namespace {

using namespace testing;

// What the provider asked of the resolver, in order: "ahead X" for a request started ahead,
// "full X" for one refused for lack of room, "resolve X" when the candidates were fetched.
struct Journal {
    std::vector<std::string> events;
    std::set<std::string> outstanding; // asked ahead, not resolved yet
    std::size_t most_outstanding = 0;
};

// A memory resolver that can start requests ahead, at most `window` outstanding at once, and
// writes down every question.
struct WindowedResolver {
    using Inner = resolve::MemoryResolver<FlaggedMemoryProject>;
    using Candidate = Inner::Candidate;
    using Candidates = Inner::Candidates;
    using Error = Inner::Error;

    Inner inner;
    std::size_t window;
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();

    resolve::ResolveResult<WindowedResolver> resolve(const resolve::ResolvableUsage& usage) const {
        const std::string key = resolve::memory_resolver_key(usage).value_or("");
        journal->events.push_back("resolve " + key);
        journal->outstanding.erase(key);
        return inner.resolve(usage);
    }

    bool prefetch(const resolve::ResolvableUsage& usage) const {
        const std::string key = resolve::memory_resolver_key(usage).value_or("");
        if (journal->outstanding.size() >= window) {
            journal->events.push_back("full " + key);
            return false;
        }
        journal->events.push_back("ahead " + key);
        journal->outstanding.insert(key);
        journal->most_outstanding = std::max(journal->most_outstanding, journal->outstanding.size());
        return true;
    }
};

std::vector<std::string> matching(const std::vector<std::string>& events, std::string_view prefix) {
    std::vector<std::string> found;
    for (const auto& event : events)
        if (event.starts_with(prefix)) found.push_back(event);
    return found;
}

// When a package is first met, the usages of the version the solver would choose for it are asked
// for ahead, before the solver decides it; a version it would not choose is not looked into.
TEST(SolverLookahead, AsksAheadForTheLikelyVersionsUsages) {
    // a's versions use different packages; the constraint leaves a 1.1.0 or 1.0.0 (not 2.0.0).
    WindowedResolver resolver{
        WindowedResolver::Inner({{"urn:kpar:a",
                                  {indexed("urn:kpar:a", "2.0.0", {raw_uses("urn:kpar:new")}),
                                   indexed("urn:kpar:a", "1.1.0", {raw_uses("urn:kpar:b"), raw_uses("urn:kpar:c")}),
                                   indexed("urn:kpar:a", "1.0.0", {raw_uses("urn:kpar:old")})}},
                                 {"urn:kpar:x", {indexed("urn:kpar:x", "1.0.0")}},
                                 {"urn:kpar:b", {indexed("urn:kpar:b", "1.0.0", {raw_uses("urn:kpar:d")})}},
                                 {"urn:kpar:c", {indexed("urn:kpar:c", "1.0.0")}},
                                 {"urn:kpar:d", {indexed("urn:kpar:d", "1.0.0")}},
                                 {"urn:kpar:new", {indexed("urn:kpar:new", "1.0.0")}},
                                 {"urn:kpar:old", {indexed("urn:kpar:old", "1.0.0")}}}),
        8};
    const auto journal = resolver.journal;
    auto solved = solve_usages({resource_usage("urn:kpar:a", "^1"), resource_usage("urn:kpar:x")}, std::nullopt,
                               std::move(resolver));
    ASSERT_TRUE(solved.has_value()) << solved.error().message();
    EXPECT_EQ(versions_of(*solved), (std::map<std::string, std::string>{{"urn:kpar:a", "1.1.0"},
                                                                        {"urn:kpar:b", "1.0.0"},
                                                                        {"urn:kpar:c", "1.0.0"},
                                                                        {"urn:kpar:d", "1.0.0"},
                                                                        {"urn:kpar:x", "1.0.0"}}));
    EXPECT_EQ(journal->events, (std::vector<std::string>{
                                   "ahead urn:kpar:a",
                                   "ahead urn:kpar:x",
                                   "resolve urn:kpar:a",
                                   "ahead urn:kpar:b",
                                   "ahead urn:kpar:c", // a not decided yet
                                   "resolve urn:kpar:x",
                                   "resolve urn:kpar:b",
                                   "ahead urn:kpar:d",
                                   "resolve urn:kpar:c",
                                   "resolve urn:kpar:d",
                               }));
}

// A package the solver comes back to with other versions allowed (here: the version first guessed
// turns out to have no usable dependency, so a conflict takes it back) gets the usages of the
// version it would choose now asked for ahead before it is decided, and those of every other
// version it still allows, in case the solver comes back again.
TEST(SolverLookahead, FollowsAPackageRevisitedWithOtherVersionsAllowed) {
    WindowedResolver resolver{
        WindowedResolver::Inner({{"urn:kpar:a",
                                  {indexed("urn:kpar:a", "1.2.0", {raw_uses("urn:kpar:new", "^2")}),
                                   indexed("urn:kpar:a", "1.1.0", {raw_uses("urn:kpar:b")}),
                                   indexed("urn:kpar:a", "1.0.0", {raw_uses("urn:kpar:old")})}},
                                 {"urn:kpar:b", {indexed("urn:kpar:b", "1.0.0")}},
                                 {"urn:kpar:new", {indexed("urn:kpar:new", "1.0.0")}},
                                 {"urn:kpar:old", {indexed("urn:kpar:old", "1.0.0")}}}),
        8};
    const auto journal = resolver.journal;
    auto solved = solve_usages({resource_usage("urn:kpar:a", "^1")}, std::nullopt, std::move(resolver));
    ASSERT_TRUE(solved.has_value()) << solved.error().message();
    EXPECT_EQ(versions_of(*solved),
              (std::map<std::string, std::string>{{"urn:kpar:a", "1.1.0"}, {"urn:kpar:b", "1.0.0"}}));
    EXPECT_EQ(journal->events, (std::vector<std::string>{
                                   "resolve urn:kpar:a",
                                   "ahead urn:kpar:new",
                                   "resolve urn:kpar:new", // a 1.2.0 needs new ^2: none
                                   "ahead urn:kpar:b",     // a's choice now
                                   "ahead urn:kpar:old",   // a's last version
                                   "resolve urn:kpar:b",
                               }));
}

// However many usages a version lists, no more than the resolver's window are outstanding; the
// rest are asked for as answers are taken, each usage once, and a full window costs at most one
// refused question per fetch.
TEST(SolverLookahead, FeedsAHugeUsageListThroughTheWindow) {
    constexpr int kUsages = 300;
    constexpr std::size_t kWindow = 4;
    std::vector<RawUsage> spokes;
    resolve::MemoryResolver<FlaggedMemoryProject>::Map projects;
    for (int i = 0; i < kUsages; ++i) {
        const std::string iri = "urn:kpar:p" + std::to_string(i);
        spokes.push_back(raw_uses(iri));
        projects[iri] = {indexed(iri, "1.0.0")};
    }
    projects["urn:kpar:hub"] = {indexed("urn:kpar:hub", "1.0.0", spokes)};
    WindowedResolver resolver{WindowedResolver::Inner(std::move(projects)), kWindow};
    const auto journal = resolver.journal;
    auto solved = solve_usages({resource_usage("urn:kpar:hub")}, std::nullopt, std::move(resolver));
    ASSERT_TRUE(solved.has_value()) << solved.error().message();
    EXPECT_EQ(solved->size(), static_cast<std::size_t>(kUsages) + 1);

    EXPECT_EQ(journal->most_outstanding, kWindow);
    const auto ahead = matching(journal->events, "ahead ");
    EXPECT_EQ(ahead.size(), static_cast<std::size_t>(kUsages));
    EXPECT_EQ(std::set<std::string>(ahead.begin(), ahead.end()).size(), ahead.size());
    const auto resolves = matching(journal->events, "resolve ");
    EXPECT_LE(matching(journal->events, "full ").size(), resolves.size() + 1);
    // Every spoke but those fetched while the window was being filled was asked ahead first.
    for (int i = 0; i < kUsages; ++i) {
        const std::string iri = "urn:kpar:p" + std::to_string(i);
        const auto asked = std::ranges::find(journal->events, "ahead " + iri);
        const auto fetched = std::ranges::find(journal->events, "resolve " + iri);
        EXPECT_LT(asked, fetched) << iri;
    }
}

} // namespace
} // namespace bundra::solve
