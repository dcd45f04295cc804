/*
 * Tests the search for usages in a raw JSON array that refer to a given identifier, and the helper
 * that expands a publisher and name into one. A cursor carries the position from call to call, so
 * repeated calls yield one match after another until none is left.
 */
#include "core/model/usage_search.hpp"

#include "platform/json/json_decode.hpp"

#include <gtest/gtest.h>

namespace bundra::model {
namespace {

// The parsed array must stay alive while the cursor walks it. Once the search comes up empty the
// cursor must stand at the end, which proves that no entry was left unvisited.
std::vector<UsageMatch> all_matches(std::string_view array_text, std::string_view identifier) {
    const auto array = platform::json::parse(array_text).value();
    UsageCursor cursor{array.as_array()};
    std::vector<UsageMatch> matches;
    while (auto match = find_matching_usage(cursor, identifier))
        matches.push_back(*match);
    EXPECT_EQ(cursor.position, array.as_array().size());
    return matches;
}

TEST(FindMatchingUsage, MatchesByExactIdentifier) {
    using K = UsageMatchKind;
    // Matches carry the index in this array, and entries that cannot match still count: the
    // leading `3` is index 0. Resources compare exactly, so `URN:x` is not `urn:x`. Path entries
    // compare by the IRI made from publisher and name, so `Acme Corp` and `acme-corp` both match.
    // Entry 6 has a `resource` that is not a string and is matched as a directory instead. Entry 8
    // has a publisher too short for a package URL and is found by its URN.
    const std::string_view usages = R"([
        3,
        {"resource": "urn:x"},
        {"dir": "lib", "publisher": "Acme Corp", "name": "My Lib"},
        {"resource": "URN:x"},
        {"kparPath": "l.kpar", "publisher": "acme-corp", "name": "my-lib"},
        {"dir": "lib", "publisher": "", "name": "My Lib"},
        {"resource": 5, "dir": "lib", "publisher": "acme corp", "name": "my lib"},
        {"weird": true},
        {"dir": "x", "publisher": "ab", "name": "Lib"}
    ])";
    EXPECT_EQ(all_matches(usages, "urn:x"), (std::vector<UsageMatch>{{1, K::Resource}}));
    EXPECT_EQ(all_matches(usages, "pkg:bundra/acme-corp/my-lib"),
              (std::vector<UsageMatch>{{2, K::Directory}, {4, K::KparPath}, {6, K::Directory}}));
    EXPECT_TRUE(all_matches(usages, "urn:y").empty());
    EXPECT_EQ(all_matches(usages, "urn:bundra:ab/Lib"), (std::vector<UsageMatch>{{8, K::Directory}}));
    EXPECT_EQ(usage_match_label(K::Resource), std::nullopt);
    EXPECT_EQ(usage_match_label(K::Directory), "directory");
    EXPECT_EQ(usage_match_label(K::KparPath), "KPAR path");
}

TEST(ExpandPurlShorthand, JoinsWithoutNormalising) {
    // The capitals stay, although the normalized form would be `acme/lib`. A single argument is
    // taken as a finished identifier and returned unchanged.
    EXPECT_EQ(expand_purl_shorthand("Acme", "Lib"), "pkg:bundra/Acme/Lib");
    EXPECT_EQ(expand_purl_shorthand("urn:x"), "urn:x");
}

} // namespace
} // namespace bundra::model
