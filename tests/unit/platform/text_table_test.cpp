#include "platform/text/short_text_hash.hpp"
#include "platform/text/text_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace platform::text {
namespace {

// A table and an ordered map take the same long run of inserts, updates and erases over a few
// hundred keys (the empty key and keys that share long prefixes among them); after every step
// each key's value, or its absence, agrees. Erasing from the middle of a probe run, growing, and
// repacking the bytes of erased keys all happen many times over.
TEST(TextTable, AgreesWithAMapOverManyChanges) {
    TextTable<int> table;
    std::map<std::string, int> model;
    std::vector<std::string> keys = {""};
    for (int i = 0; i < 300; ++i)
        keys.push_back("pkg:bundra/bench/lib" + std::to_string(i * 7919 % 1000));
    std::uint32_t state = 12345;
    const auto next = [&] {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % keys.size();
    };
    for (int step = 0; step < 20000; ++step) {
        const std::string& key = keys[next()];
        if (step % 3 == 2) {
            EXPECT_EQ(table.erase(key), model.erase(key) == 1) << step;
        } else {
            auto [value, added] = table.try_emplace(key);
            EXPECT_EQ(added, !model.contains(key)) << step;
            *value += step;
            model[key] += step;
        }
        ASSERT_EQ(table.size(), model.size()) << step;
        const std::string& probe = keys[next()];
        const int* found = table.find(probe);
        const auto expected = model.find(probe);
        ASSERT_EQ(found != nullptr, expected != model.end()) << step << " " << probe;
        if (found) {
            ASSERT_EQ(*found, expected->second) << step << " " << probe;
        }
    }
    std::map<std::string, int> visited;
    table.for_each([&](std::string_view key, int value) { visited.emplace(key, value); });
    EXPECT_EQ(visited, model);
}

TEST(TextTable, AnEmptyTableFindsNothingAndErasesNothing) {
    TextTable<int> table;
    EXPECT_EQ(table.find("a"), nullptr);
    EXPECT_FALSE(table.erase("a"));
    table["a"] = 1;
    EXPECT_FALSE(table.contains("b"));
    EXPECT_TRUE(table.contains("a"));
}

TEST(TextTable, KeepsEachTextOnce) {
    std::vector<std::string> texts = {"", "a", "pkg:bundra/acme/lib", "pkg:bundra/acme/lib2"};
    for (std::size_t length = 1; length <= 20; ++length)
        texts.push_back(std::string(length, 'x'));
    TextTable<bool> table(texts.size());
    for (const std::string& text : texts) {
        EXPECT_FALSE(table.contains(text)) << text;
        EXPECT_TRUE(table.try_emplace(text).second) << text;
    }
    for (const std::string& text : texts) {
        EXPECT_TRUE(table.contains(text)) << text;
        EXPECT_FALSE(table.try_emplace(std::string(text)).second) << text; // equal text, another string
    }
    EXPECT_FALSE(table.contains("pkg:bundra/acme/li"));
}

// The slots come from the low bits of the hash. Texts that differ only in the last bytes of a
// word (the high bits of a little-endian load) must spread over them as random values would
// (2,500 into 8,192 places take about 2,150), not pile up in a few; so must texts of every length
// up to a few of its sixteen-byte steps.
TEST(ShortTextHash, TextsDifferingInOnePlaceSpreadOverTheSlots) {
    const std::string stems[] = {"urn:kpar:proj-", "Lib_", "pkg:bundra/bench/lib", "", "a",
                                 "pkg:bundra/bench/lib-with-a-much-longer-name/"};
    for (const std::string& stem : stems) {
        for (const bool at_front : {false, true}) {
            std::set<std::size_t> slots;
            for (int i = 0; i < 2500; ++i) {
                const std::string varying{static_cast<char>('A' + i / 50), static_cast<char>('A' + i % 50)};
                slots.insert(short_text_hash(at_front ? varying + stem : stem + varying) & 8191);
            }
            EXPECT_GT(slots.size(), 1900u) << stem << (at_front ? " (at the front)" : "");
        }
    }
}

// Keys are compared a word at a time: keys of every length up to a few words, differing from
// each other in one byte anywhere (past ASCII or not), are each kept apart.
TEST(TextTable, TellsApartTextsDifferingInAnyOneByte) {
    for (std::size_t length = 1; length <= 26; ++length) {
        const std::string base(length, 'k');
        TextTable<int> table;
        table[base] = -1;
        for (std::size_t at = 0; at < length; ++at)
            for (const char other : {'j', '\xE9'}) {
                std::string changed = base;
                changed[at] = other;
                EXPECT_FALSE(table.contains(changed)) << length << " " << at;
                table[changed] = static_cast<int>(at);
            }
        EXPECT_EQ(table.size(), 2 * length + 1);
        EXPECT_EQ(*table.find(base), -1);
        EXPECT_FALSE(table.contains(base.substr(1)));
        EXPECT_FALSE(table.contains(base + "k"));
    }
}

// A set of views, started too small so it grows many times, agrees with an ordered set over texts
// that share long prefixes, differ in one byte, or are empty; the texts it holds are never copied.
TEST(TextViewSet, AgreesWithASetWhileGrowing) {
    std::vector<std::string> texts = {"", "a", "b"};
    for (int i = 0; i < 400; ++i)
        texts.push_back("pkg:bundra/bench/lib" + std::to_string(i * 7919 % 1000));
    for (std::size_t length = 1; length <= 20; ++length)
        texts.push_back(std::string(length, 'x') + "\xE9");
    TextViewSet set(0);
    std::set<std::string_view> model;
    for (int round = 0; round < 2; ++round)
        for (const std::string& text : texts) {
            EXPECT_EQ(set.contains(text), model.contains(text)) << text;
            EXPECT_EQ(set.insert(text), model.insert(text).second) << text;
            EXPECT_TRUE(set.contains(std::string(text))) << text; // equal text, another string
        }
    EXPECT_EQ(set.size(), model.size());
    EXPECT_FALSE(set.contains("pkg:bundra/bench/lib"));
    EXPECT_FALSE(set.contains("xxxxx\xE8"));
}

} // namespace
} // namespace platform::text
