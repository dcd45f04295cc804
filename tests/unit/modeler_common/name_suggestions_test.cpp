/*
 * Checks the case-insensitive similarity score, the suggestions ranked by it, and the message that
 * lists them for views that were not found. The score is one minus the edit distance divided by
 * the length, and a suggestion has to score above 0.4.
 */
#include "modeler/common/name_suggestions.hpp"

#include <gtest/gtest.h>

namespace quarve::common {
namespace {

using Names = std::vector<std::string>;

TEST(NameSuggestions, ScoreAndThreshold) {
    EXPECT_DOUBLE_EQ(name_similarity("wheel", "WHEEL"), 1.0);
    EXPECT_DOUBLE_EQ(name_similarity("", ""), 1.0);
    // Swapping the last two letters costs two edits over ten characters, hence 1 - 2/10.
    EXPECT_DOUBLE_EQ(name_similarity("mass tabel", "Mass table"), 0.8);
    // Distance 3 over 5 scores exactly 0.4 and is dropped.
    EXPECT_EQ(suggest_similar_names("abcde", {"abxyz"}, 5), Names{});
    EXPECT_EQ(suggest_similar_names("abcde", {"abcxy"}, 5), Names{"abcxy"});
    EXPECT_EQ(lowercase("\xce\x9f\xce\xa3"), "\xce\xbf\xcf\x82"); // capital sigma at a word end
}

TEST(NameSuggestions, RankingIsStableAndBounded) {
    // `abcx` and `abcy` both score 0.75, so they keep their input order behind the exact match.
    EXPECT_EQ(suggest_similar_names("abcd", {"abcx", "zzzz", "abcy", "abcd"}, 5), (Names{"abcd", "abcx", "abcy"}));
    EXPECT_EQ(suggest_similar_names("abcd", {"abcx", "abcy"}, 1), Names{"abcx"});
    EXPECT_EQ(suggest_similar_names("abcd", {"abcx"}, 0), Names{});
    EXPECT_EQ(suggest_similar_names("abcd", {"abcx", "abcx"}, 5), (Names{"abcx", "abcx"}));
}

TEST(MissingViewsMessage, ListsSuggestionsPerMissingName) {
    EXPECT_EQ(render_missing_views_message({"Mass tabel"}, {"Mass table", "Cost table", "Parts list"}),
              "Some views not found, were empty, or are not table/matrix views: [\"Mass tabel\"]\n"
              "  Did you mean (for Mass tabel)?\n    \"Mass table\"\n    \"Cost table\"");
    EXPECT_EQ(render_missing_views_message({}, {"x"}),
              "Some views not found, were empty, or are not table/matrix views: []");
    // `Same` is itself among the available names, yet no suggestion is printed for it.
    EXPECT_EQ(render_missing_views_message({"Same", "q\"x"}, {"Same"}),
              "Some views not found, were empty, or are not table/matrix views: [\"Same\", \"q\\\"x\"]");
}

} // namespace
} // namespace quarve::common
