// Texts of the solver's packages and version sets, and what makes two packages one.

#include "core/solve/dependency_identifier.hpp"
#include "core/solve/discrete_hash_set.hpp"
#include "platform/error/internal_error.hpp"
#include "tests/unit/core_solve/usages.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fmt/format.h>
#include <set>
#include <string>
#include <vector>

namespace bundra::solve::testing {
namespace {

struct PackageDisplayCase {
    std::string name;
    DependencyIdentifier package;
    std::string text;
};

TEST(PackageDisplay, ShowsTheRootOrTheUsage) {
    // The root's text ignores its usages, so the empty and the filled root read alike. A bare
    // constraint is shown with its implied operator, "1.2" as "^1.2". A path is joined to its base
    // when there is one; otherwise it is shown as written, with a note.
    const std::vector<PackageDisplayCase> cases = {
        {"EmptyRoot", requested({}), "requested project(s)"},
        {"Root", requested({uses("urn:kpar:a", "^1"), uses_dir("lib", "/base")}), "requested project(s)"},
        {"Resource", remote(uses("urn:kpar:a")), "IRI `urn:kpar:a`"},
        {"ResourceWithConstraint", remote(uses("urn:kpar:a", "1.2")), "IRI `urn:kpar:a` (^1.2)"},
        {"Directory", remote(uses_dir("lib", "/base/proj")), "`acme/lib` from `/base/proj/lib`"},
        {"DirectoryWithoutBase", remote(uses_dir("../lib")), "`acme/lib` from `../lib` (base path unknown)"},
        {"Archive", remote(coalescing_usage(Usage{Usage::KparPath{"dist/lib.kpar", "acme", "lib"}}, "/base")),
         "`acme/lib` from `/base/dist/lib.kpar`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fmt::format("{}", c.package), c.text);
    }
}

TEST(PackageIdentity, IsTheIriTextOfTheUsage) {
    // The constraint is no part of the id; otherwise two requests for one project would count as
    // two packages.
    EXPECT_EQ(uses("urn:kpar:a", "^1").id, "urn:kpar:a");
    // Publisher and name make up the id of a path usage, not its path. A directory and an archive
    // of the same project therefore get the same id, as the next check shows.
    EXPECT_EQ(uses_dir("lib").id, "pkg:bundra/acme/lib");
    EXPECT_EQ(coalescing_usage(Usage{Usage::KparPath{"lib.kpar", "acme", "lib"}}, std::nullopt).id,
              "pkg:bundra/acme/lib");
    // Only validated usages reach the solver.
    EXPECT_THROW(coalescing_usage(Usage{Usage::Unknown{}}, std::nullopt), platform::InternalError);
}

struct IdentityCase {
    std::string name;
    DependencyIdentifier a;
    DependencyIdentifier b;
    bool equal;
};

// A remote package equals another when the ids match, whatever the constraint, kind or base. Roots
// compare their usages one by one, so order and length count: {a, b} differs from {b, a}, and {a}
// from {a, a}. A root never equals a remote package, even when its single usage is the same.
TEST(PackageIdentity, ComparesIdsOnlyAndHashesAlike) {
    const CoalescingUsage a = uses("urn:kpar:a");
    const CoalescingUsage b = uses("urn:kpar:b");
    const std::vector<IdentityCase> cases = {
        {"OtherConstraint", remote(a), remote(uses("urn:kpar:a", "^2")), true},
        {"OtherKindAndBase", remote(uses("pkg:bundra/acme/lib", "^1")), remote(uses_dir("lib", "/base")), true},
        {"OtherIds", remote(a), remote(b), false},
        {"IdsDifferOnlyInCase", remote(a), remote(uses("urn:kpar:A")), false},
        {"RootAndRemote", requested({a}), remote(a), false},
        {"EmptyRoots", requested({}), requested({}), true},
        {"RootsWithOtherConstraints", requested({a, b}), requested({uses("urn:kpar:a", "^3"), b}), true},
        {"RootsInOtherOrder", requested({a, b}), requested({b, a}), false},
        {"RootsOfOtherLengths", requested({a}), requested({a, a}), false},
    };
    const std::hash<DependencyIdentifier> hash;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        // Equal keys must hash alike or a hashed container would miss them. Unequal keys may
        // collide, so nothing is asserted about their hashes.
        if (c.equal) {
            EXPECT_EQ(hash(c.a), hash(c.b));
        }
    }
    EXPECT_EQ(std::hash<CoalescingUsage>{}(a), std::hash<CoalescingUsage>{}(uses("urn:kpar:a", "^2")));
}

// Every way of writing `positions` in some order after `prefix`: iteration order is the set's.
std::set<std::string> texts_in_any_order(const std::string& prefix, std::vector<CandidatePosition> positions) {
    std::set<std::string> texts;
    // next_permutation reports found as false once it wraps round to the sorted order. Starting
    // anywhere else would end the loop early and leave out orders: from {7, 4, 1} only one text
    // would be produced instead of six.
    std::ranges::sort(positions);
    do {
        std::string list;
        for (std::size_t index = 0; index < positions.size(); ++index) {
            // The last item gets ", and " even when there are only two, as in "2, and 9"; the
            // items before it are parted by a plain comma.
            if (index > 0) list += index + 1 == positions.size() ? ", and " : ", ";
            list += std::to_string(positions[index]);
        }
        texts.insert(prefix + list);
    } while (std::ranges::next_permutation(positions).found);
    return texts;
}

struct SetDisplayCase {
    std::string name;
    DiscreteHashSet set;
    // The accepted texts. Sets with several positions list one for each order, since the display
    // promises no particular order.
    std::set<std::string> texts;
};

TEST(VersionSetDisplay, NamesAlternativesByPosition) {
    using S = DiscreteHashSet;
    // One position is worded with "nr", several with "alternatives" or "numbers", and the empty
    // and full sets have texts of their own. The last row uses the largest unsigned 64-bit value,
    // which would come out wrong if a position passed through a signed or narrower type.
    const std::vector<SetDisplayCase> cases = {
        {"Empty", S::empty(), {"no valid alternatives"}},
        {"One", S::singleton(5), {"alternative nr 5"}},
        {"Two", S::inclusion({2, 9}), {"one of alternatives 2, and 9", "one of alternatives 9, and 2"}},
        {"Three", S::inclusion({1, 4, 7}), texts_in_any_order("one of alternatives ", {1, 4, 7})},
        {"Full", S::full(), {"any alternative"}},
        {"AllButOne", S::exclusion({5}), {"any alternative except nr 5"}},
        {"AllButTwo", S::exclusion({4, 7}), texts_in_any_order("any alternative except numbers ", {4, 7})},
        {"AllButFour", S::exclusion({0, 3, 10, 12}),
         texts_in_any_order("any alternative except numbers ", {0, 3, 10, 12})},
        {"LargestPosition", S::singleton(18446744073709551615ULL), {"alternative nr 18446744073709551615"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.texts.contains(fmt::format("{}", c.set))) << fmt::format("{}", c.set);
    }
}

} // namespace
} // namespace bundra::solve::testing
