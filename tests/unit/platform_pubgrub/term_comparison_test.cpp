// Terms over a set type that compares directly must answer subset and disjointness exactly as
// the built intersection does, for every sign and every pair of a table of sets.

#include "platform/pubgrub/term.hpp"
#include "tests/unit/platform_pubgrub/int_ranges.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <vector>

namespace platform::pubgrub::testing {
namespace {

static_assert(DirectlyComparableVersionSet<Ranges>);

std::vector<Term<Ranges>> terms() {
    const std::vector<Ranges> sets = {
        Ranges::empty(),
        Ranges::full(),
        Ranges::singleton(ver(1)),
        Ranges::singleton(ver(2)),
        Ranges::caret(ver(1)),
        Ranges::from_to(ver(1), ver(3)),
        Ranges::at_least(ver(2)),
        Ranges::below(ver(2)),
        Ranges::singleton(ver(1)).complement(),
        Ranges::from_to(ver(1), ver(2)).complement().intersection(Ranges::below(ver(5))),
    };
    std::vector<Term<Ranges>> all;
    for (const Ranges& set : sets) {
        all.push_back(Term<Ranges>{true, set});
        all.push_back(Term<Ranges>{false, set});
    }
    return all;
}

TEST(TermComparison, DirectAnswersMatchTheIntersection) {
    const auto table = terms();
    for (const auto& a : table) {
        for (const auto& b : table) {
            SCOPED_TRACE(fmt::format("{}{} against {}{}", a.positive ? "" : "not ", a.set, b.positive ? "" : "not ",
                                     b.set));
            const Term<Ranges> both = a.intersection(b);
            EXPECT_EQ(a.subset_of(b), both == a);
            EXPECT_EQ(a.disjoint_from(b), both.is_never());
        }
    }
}

} // namespace
} // namespace platform::pubgrub::testing
