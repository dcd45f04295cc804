/*
 * Checks that pruning the index for an included file removes the symbols pointing to it and logs
 * each removal. Paths are matched by their components, not by their text.
 */
#include "core/operations/sources/prune_index_symbols.hpp"

#include "tests/unit/core_operations/operations_test_support.hpp"

#include <gtest/gtest.h>

namespace bundra::operations {
namespace {

using namespace operations_test;
using platform::log::Level;
using Index = platform::json::OrderedMap<std::string>;

// Keeps the order given, which the comparisons rely on; a symbol given twice ends with its later
// path.
Index symbol_index(std::initializer_list<std::pair<std::string, std::string>> entries) {
    Index index;
    for (const auto& [symbol, path] : entries)
        index.insert_or_assign(symbol, path);
    return index;
}

// The included file's entries go, however its path is spelled; longer paths and other spellings
// of the components stay, in their order.
TEST(PruneObsoleteIndexSymbols, DropsTheEntriesOfTheIncludedFile) {
    // `dir//a.sysml` and `dir/./a.sysml/` both come down to the components `dir` and `a.sysml`, so
    // they match. A leading `./` counts as a component of its own, so `./dir/a.sysml` does not.
    Index index = symbol_index({{"A", "dir/a.sysml"},
                                {"Longer", "dir/a.sysml.bak"},
                                {"B", "dir//a.sysml"},
                                {"Below", "dir/a.sysml/inner.sysml"},
                                {"C", "dir/./a.sysml/"},
                                {"Dotted", "./dir/a.sysml"}});
    CapturedLog log;
    prune_obsolete_index_symbols(index, "dir/a.sysml");
    EXPECT_EQ(index,
              symbol_index(
                  {{"Longer", "dir/a.sysml.bak"}, {"Below", "dir/a.sysml/inner.sysml"}, {"Dotted", "./dir/a.sysml"}}));
    // The messages show each path as the index spelled it, not as the caller passed it.
    EXPECT_EQ(log.messages(Level::Debug, "bundra_core::commands::include"),
              (std::vector<std::string>{"meta.index: removing obsolete symbol `A` (file `dir/a.sysml`)",
                                        "meta.index: removing obsolete symbol `B` (file `dir//a.sysml`)",
                                        "meta.index: removing obsolete symbol `C` (file `dir/./a.sysml/`)"}));

    // A path that no entry names removes nothing: the three survivors remain.
    prune_obsolete_index_symbols(index, "elsewhere.sysml");
    EXPECT_EQ(index.size(), 3u);
}

} // namespace
} // namespace bundra::operations
