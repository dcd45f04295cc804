#include "core/solve/usage_conversions.hpp"

#include "tests/unit/core_solve/memory_projects.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace bundra::solve {
namespace {

using testing::raw_uses;

// What a conversion came to, comparable whether it was kept or not.
std::string shown(const std::expected<CoalescingUsage, model::InterchangeProjectValidationError>& converted) {
    if (!converted) return "error: " + converted.error().message();
    return usage_fmt(converted->usage) + " as " + converted->id + " from " + converted->usage.base_path.value_or("-");
}

// Kept conversions answer as a fresh one would, however often a usage comes back, and usages
// that differ in their constraint (absent or empty included), their IRI or the directory they
// are read against are never taken for one another.
TEST(UsageConversions, AnswersAsAFreshConversionForEveryUsageMetAgain) {
    const std::optional<std::string> none;
    const std::optional<std::string> dir = "/work/lib";
    struct Case {
        model::InterchangeProjectUsageRaw raw;
        std::optional<std::string> directory;
    };
    const std::vector<Case> cases = {
        {raw_uses("urn:kpar:a", "^1.0.0"), none},
        {raw_uses("urn:kpar:a", "~1.0.0"), none},
        {raw_uses("urn:kpar:a"), none},
        {raw_uses("urn:kpar:a", ""), none},
        {raw_uses("urn:kpar:a", "^1.0.0"), dir},
        {raw_uses("urn:kpar:a^1.0.0"), none},
        {raw_uses("pkg:bundra/acme/lib", ">=1, <2"), none},
        {raw_uses("not an iri", "^1"), none},
        {raw_uses("urn:kpar:b", "not a constraint"), none},
        {model::InterchangeProjectUsageRaw{model::InterchangeProjectUsageRaw::Directory{"lib", "acme", "lib"}}, dir},
    };
    UsageConversions conversions;
    for (int round = 0; round < 2; ++round) {
        for (const auto& [raw, directory] : cases) {
            const std::string fresh = shown(convert_usage(raw, directory));
            EXPECT_EQ(shown(conversions.convert(raw, directory)), fresh) << "round " << round;
        }
    }
}

// A usage is kept only once it comes back: a long list of distinct usages leaves no second copy
// of any, while repeated ones are kept once each.
TEST(UsageConversions, KeepsOnlyUsagesMetAgain) {
    UsageConversions conversions;
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE(conversions.convert(raw_uses("urn:kpar:lib" + std::to_string(i)), std::nullopt).has_value());
    EXPECT_EQ(conversions.kept(), 0u);

    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(conversions.convert(raw_uses("urn:kpar:lib" + std::to_string(i)), std::nullopt));
    }
    EXPECT_EQ(conversions.kept(), 10u);
    // A usage that does not validate is never kept.
    for (int round = 0; round < 3; ++round)
        EXPECT_FALSE(conversions.convert(raw_uses("urn:kpar:b", "not a constraint"), std::nullopt).has_value());
    EXPECT_EQ(conversions.kept(), 10u);
}

} // namespace
} // namespace bundra::solve
