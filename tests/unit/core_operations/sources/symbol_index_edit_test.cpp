#include "core/operations/sources/symbol_index_edit.hpp"

#include <gtest/gtest.h>

namespace bundra::operations {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs entries(const platform::json::OrderedMap<std::string>& map) { return Pairs(map.begin(), map.end()); }

std::vector<std::string> symbols(const std::vector<SymbolIndexEdit::Entry>& removed) {
    std::vector<std::string> names;
    for (const auto& entry : removed)
        names.push_back(entry.symbol);
    return names;
}

// A symbol moved between files belongs only to the file it points to now, however often it
// moved; removal gives index order and a removed symbol added again goes to the end.
TEST(SymbolIndexEdit, SymbolsFollowTheirCurrentFile) {
    platform::json::OrderedMap<std::string> index;
    for (const auto& [symbol, path] : Pairs{{"A", "x"}, {"B", "y"}, {"C", "x"}, {"D", "y"}})
        index.insert_or_assign(symbol, path);
    SymbolIndexEdit edit(index, &exact_path_key);
    edit.insert("C", "y");
    edit.insert("C", "x");
    edit.insert("A", "y");
    EXPECT_EQ(symbols(edit.entries_of("x")), std::vector<std::string>{"C"});
    EXPECT_EQ(symbols(edit.remove_file("y")), (std::vector<std::string>{"A", "B", "D"}));
    EXPECT_TRUE(edit.remove_file("y").empty());
    edit.insert("A", "z");
    EXPECT_EQ(entries(edit.to_map()), (Pairs{{"C", "x"}, {"A", "z"}}));
}

TEST(SymbolIndexEdit, PathKeys) {
    EXPECT_EQ(path_components_key("a//b/./c/"), path_components_key("a/b/c"));
    EXPECT_NE(path_components_key("./a"), path_components_key("a"));
    EXPECT_NE(path_components_key("/a"), path_components_key("a"));
    EXPECT_NE(path_components_key("a/../b"), path_components_key("b"));
    EXPECT_NE(exact_path_key("a//b"), exact_path_key("a/b"));
}

} // namespace
} // namespace bundra::operations
