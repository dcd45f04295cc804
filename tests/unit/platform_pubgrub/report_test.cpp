// Wording of the default failure report, on hand-built proofs.

#include "platform/pubgrub/report.hpp"
#include "tests/unit/platform_pubgrub/int_ranges.hpp"
#include "tests/unit/platform_pubgrub/proof_builders.hpp"
#include "tests/unit/platform_pubgrub/registry.hpp"

#include <gtest/gtest.h>

namespace platform::pubgrub::testing {
namespace {

// Version 1.0.0 of `package` depends on `dependency` in `versions`.
TreePtr depends_at_one(const std::string& package, const std::string& dependency, const Ranges& versions) {
    // The report prints a one-version set as the bare version, so this fact reads "a 1.0.0 depends
    // on b ^1.0.0" when `versions` is a caret range.
    return fact(FromDependencyOf<std::string, Ranges>{package, Ranges::singleton(ver(1)), dependency, versions});
}

// A step's terms are the ones that cannot all hold together. A positive term alone therefore
// forbids its versions, and a negative term alone requires them.
Term<Ranges> needs(const Ranges& versions) { return Term<Ranges>{true, versions}; }
Term<Ranges> lacks(const Ranges& versions) { return Term<Ranges>{false, versions}; }

const Ranges kCaret1 = Ranges::caret(ver(1));
const Ranges kCaret2 = Ranges::caret(ver(2));

struct FactCase {
    std::string name;
    External<std::string, Ranges> fact;
    std::string text;
};

class SingleFactReport : public ::testing::TestWithParam<FactCase> {};

// A tree holding a single fact has no derivation to explain, so the report is the bare sentence,
// without "Because", a conclusion or a final full stop.
TEST_P(SingleFactReport, IsTheFactsSentence) { EXPECT_EQ(report(Tree{GetParam().fact}), GetParam().text); }

// The way a set is written depends on its extent: the full set vanishes from the sentence, as in
// "a depends on b", and the empty set prints as ∅. The lambda turns `name` into the test's suffix,
// so names must be unique and hold only characters that GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Facts, SingleFactReport,
    ::testing::Values(
        FactCase{"NotRoot", NotRoot<std::string, Ranges>{"root", ver(1)}, "we are solving dependencies of root 1.0.0"},
        FactCase{"NoVersions", NoVersions<std::string, Ranges>{"a", kCaret2}, "there is no version of a in ^2.0.0"},
        FactCase{"NoVersionsAtAll", NoVersions<std::string, Ranges>{"a", Ranges::full()},
                 "there is no available version of a"},
        FactCase{"Dependency",
                 FromDependencyOf<std::string, Ranges>{"root", Ranges::singleton(ver(1)), "a", Ranges::empty()},
                 "root 1.0.0 depends on a ∅"},
        FactCase{"DependencyOfEveryVersion",
                 FromDependencyOf<std::string, Ranges>{"a", Ranges::full(), "b", Ranges::full()}, "a depends on b"},
        FactCase{"Unavailable",
                 UnavailableDependencies<std::string, Ranges>{"a", Ranges::singleton(ver(3)), "index offline"},
                 "the dependencies of a 3.0.0 are unavailable: index offline"}),
    [](const auto& info) { return info.param.name; });

struct ConclusionCase {
    std::string name;
    Terms terms;
    std::string conclusion;
};

class Conclusions : public ::testing::TestWithParam<ConclusionCase> {};

TEST_P(Conclusions, NameWhatTheTermsForbid) {
    // The terms are set by hand instead of being worked out from the two facts, so every wording
    // can be tried on the same premises, even where it would not follow from them.
    const TreePtr step =
        derived(depends_at_one("a", "b", kCaret1), depends_at_one("b", "c", kCaret2), GetParam().terms);
    // The outer step is given no terms, which makes it the end of the proof: nothing is left to
    // satisfy, and its line closes with "version solving failed".
    EXPECT_EQ(
        report(*derived(step, depends_at_one("root", "a", kCaret1))),
        lines({"Because a 1.0.0 depends on b ^1.0.0 and b 1.0.0 depends on c ^2.0.0, " + GetParam().conclusion + ".",
               "So, because root 1.0.0 depends on a ^1.0.0, version solving failed."}));
}

// Signs and counts choose the wording: one positive term is "forbidden", one negative "required",
// two positive "incompatible", and positive terms beside a negative one "depend on" it.
INSTANTIATE_TEST_SUITE_P(
    Terms, Conclusions,
    ::testing::Values(
        ConclusionCase{"Forbidden", {{"a", needs(kCaret1)}}, "a ^1.0.0 is forbidden"},
        ConclusionCase{"Required", {{"a", lacks(kCaret1)}}, "a ^1.0.0 is required"},
        ConclusionCase{"DependsOn", {{"a", needs(kCaret1)}, {"c", lacks(kCaret2)}}, "a ^1.0.0 depends on c ^2.0.0"},
        ConclusionCase{
            "Incompatible", {{"a", needs(kCaret1)}, {"c", needs(kCaret1)}}, "a ^1.0.0 and c ^1.0.0 are incompatible"},
        ConclusionCase{"TogetherDependOn",
                       {{"a", needs(kCaret1)}, {"b", needs(kCaret1)}, {"c", lacks(kCaret2)}},
                       "a ^1.0.0 and b ^1.0.0 together depend on c ^2.0.0"},
        ConclusionCase{"EveryVersion", {{"a", needs(Ranges::full())}}, "a is forbidden"}),
    [](const auto& info) { return info.param.name; });

TEST(Report, TwoShortProofsAreJoinedWithThus) {
    const TreePtr left =
        derived(depends_at_one("a", "b", kCaret1), depends_at_one("b", "c", kCaret2), {{"a", needs(kCaret1)}});
    const TreePtr right =
        derived(depends_at_one("d", "e", kCaret1), depends_at_one("e", "f", kCaret2), {{"d", needs(kCaret1)}});
    // Each side is a derived step resting on two plain facts, so each fits on one line. The right
    // side is written first, and neither line needs a number because "Thus" refers to both.
    EXPECT_EQ(report(*derived(left, right)),
              lines({"Because d 1.0.0 depends on e ^1.0.0 and e 1.0.0 depends on f ^2.0.0, d ^1.0.0 is forbidden.",
                     "Because a 1.0.0 depends on b ^1.0.0 and b 1.0.0 depends on c ^2.0.0, a ^1.0.0 is forbidden.",
                     "Thus, version solving failed."}));
}

TEST(Report, ASharedConclusionIsExplainedOnceAndReferredToByNumber) {
    // The id 7 marks this step as used more than once. It is not the printed number: the report
    // counts its own, so the step appears as (1).
    const TreePtr shared = derived(depends_at_one("a", "b", kCaret1), depends_at_one("b", "c", kCaret2),
                                   {{"a", needs(kCaret1)}}, std::size_t{7});
    const TreePtr first = derived(shared, depends_at_one("root", "a", kCaret1), {{"x", needs(kCaret1)}});
    const TreePtr second = derived(shared, depends_at_one("x", "a", kCaret1), {{"y", needs(kCaret1)}});
    // `first` gets number (2) although it has no id, because the second branch comes between it
    // and the last line. The empty string is the blank line that separates the branches.
    EXPECT_EQ(report(*derived(first, second)),
              lines({"Because a 1.0.0 depends on b ^1.0.0 and b 1.0.0 depends on c ^2.0.0, a ^1.0.0 is forbidden. (1)",
                     "And because root 1.0.0 depends on a ^1.0.0, x ^1.0.0 is forbidden. (2)", "",
                     "Because x 1.0.0 depends on a ^1.0.0 and a ^1.0.0 is forbidden (1), y ^1.0.0 is forbidden.",
                     "So, because x ^1.0.0 is forbidden (2), version solving failed."}));
}

} // namespace
} // namespace platform::pubgrub::testing
