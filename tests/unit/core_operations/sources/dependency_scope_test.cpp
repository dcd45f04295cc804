/*
 * Pins down which texts parse_dependency_scope turns into a scope, and what the error carries when
 * it refuses one.
 */
#include "core/operations/sources/dependency_scope.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace bundra::operations {
namespace {

TEST(DependencyScope, TheFourNames) {
    EXPECT_EQ(parse_dependency_scope("NONE"), DependencyScope::None);
    EXPECT_EQ(parse_dependency_scope("DEPS"), DependencyScope::Deps);
    EXPECT_EQ(parse_dependency_scope("DEPS_STD"), DependencyScope::DepsStd);
    EXPECT_EQ(parse_dependency_scope("STD"), DependencyScope::Std);
}

// Only the exact upper-case names: not the command line's spellings, nor anything padded.
TEST(DependencyScope, AnyOtherTextIsRefusedWithItself) {
    // Each text misses an accepted name by case, separator, padding or emptiness. The last one
    // shows that a trailing newline is not trimmed before the comparison.
    for (const std::string text : {"deps", "deps-std", "DEPS-STD", "Std", "", " NONE", "DEPS_STD\n"}) {
        SCOPED_TRACE(text);
        const auto parsed = parse_dependency_scope(text);
        ASSERT_FALSE(parsed);
        // The error keeps the refused text unchanged, and the message quotes it without escaping.
        EXPECT_EQ(parsed.error().text(), text);
        EXPECT_EQ(platform::format_error_chain(parsed.error()), "invalid dependencies mode `" + text + "`");
    }
}

} // namespace
} // namespace bundra::operations
