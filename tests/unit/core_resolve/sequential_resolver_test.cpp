/*
 * Checks how SequentialResolver merges the answers of several scripted inner resolvers into one.
 * Both tests walk a table: each row builds its own inner resolvers, asks the combined resolver
 * once about the same IRI usage and compares the result with the row. The first test covers
 * answers, where one resolved answer outweighs the refusals around it and reasons survive only
 * when nothing resolved. The second covers failures and reads the call counters of the scripted
 * resolvers.
 */
#include "core/resolve/sequential_resolver.hpp"

#include "scripted_resolver.hpp"
#include "usage_fixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bundra::resolve {
namespace {

using namespace resolve_test;

static_assert(UsageResolver<SequentialResolver<ScriptedResolver>>);

TEST(SequentialResolver, FoldsTheInnerAnswersInListOrder) {
    struct Case {
        std::string name;
        std::vector<ScriptedResolver> inner;
        std::string answer;
        std::vector<std::string> items;
    };
    // Without a resolved answer the reasons come out as one quoted list in list order. The kind
    // stays UnsupportedUsageType only while no inner resolver gives another refusal: one NotFound
    // beside unsupported("b") already makes the whole Unresolvable, and an empty list gives "[]".
    const std::vector<Case> cases = {
        {"no inner resolvers", {}, "UnsupportedUsageType: []", {}},
        {"all unsupported", {unsupported("a"), unsupported("b")}, R"(UnsupportedUsageType: ["a", "b"])", {}},
        // Not found in one index is a refusal of the whole.
        {"not found and unsupported",
         {not_found("environment does not contain this project"), unsupported("b")},
         R"(Unresolvable: ["environment does not contain this project", "b"])",
         {}},
        {"unresolvable alone", {unresolvable("no")}, R"(Unresolvable: ["no"])", {}},
        {"quotes and backslashes escaped",
         {not_found(R"(say "hi" \ bye)")},
         R"(Unresolvable: ["say \"hi\" \\ bye"])",
         {}},
        {"candidates concatenated, reasons dropped",
         {resolves({"a1", "a2"}), not_found("none here"), resolves({"c1", "c2", "c3"})},
         "Resolved",
         {"a1", "a2", "c1", "c2", "c3"}},
        {"empty sequences passed over",
         {resolves({}), resolves({"b1"}), resolves({}), resolves({}), resolves({"e1"})},
         "Resolved",
         {"b1", "e1"}},
        {"error items pass without ending the stream",
         {resolves({"a1", std::unexpected(StubError("broken"))}), resolves({"b1"})},
         "Resolved",
         {"a1", "error: broken", "b1"}},
        {"a resolved answer with no candidates still resolves", {resolves({}), unsupported("b")}, "Resolved", {}},
    };
    for (const auto& c : cases) {
        const SequentialResolver<ScriptedResolver> resolver{c.inner};
        auto answer = resolver.resolve(iri_usage("urn:kpar:a"));
        ASSERT_TRUE(answer.has_value()) << c.name;
        EXPECT_EQ(answer_text(*answer), c.answer) << c.name;
        // Only rows that resolve have a sequence to drain; for the refusals the answer text above
        // is the whole check.
        if (auto* candidates = answer->candidates()) {
            std::vector<std::string> items;
            for (const auto& item : drain_candidates(*candidates))
                items.push_back(item_text(item));
            EXPECT_EQ(items, c.items) << c.name;
            EXPECT_FALSE(candidates->next().has_value()) << c.name; // the end stays the end
        }
    }
}

// Every inner resolver is asked, also after a failure; the earliest failure in the list wins
// over everything, candidates included.
TEST(SequentialResolver, TheEarliestFailureWinsAfterEveryResolverWasAsked) {
    struct Case {
        std::vector<ScriptedResolver> inner;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{resolves({"a1"}), failing("second failed")}, "second failed"},
        {{failing("first failed"), failing("second failed")}, "first failed"},
        {{unsupported("a"), failing("second failed"), resolves({"c1"}), failing("fourth failed")}, "second failed"},
    };
    for (const auto& c : cases) {
        const SequentialResolver<ScriptedResolver> resolver{c.inner};
        auto answer = resolver.resolve(iri_usage("urn:kpar:a"));
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(answer.error().message(), c.error);
        // Copies of a ScriptedResolver share one counter through calls, so the row's own objects
        // show what the combined resolver asked. The count must also be 1 for resolvers listed
        // after the first failure, such as the last two of the third row.
        for (const auto& inner : c.inner)
            EXPECT_EQ(*inner.calls, 1);
    }
}

} // namespace
} // namespace bundra::resolve
