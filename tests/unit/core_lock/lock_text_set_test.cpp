#include "core/lock/lock_text_set.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace bundra::lock {
namespace {

TEST(LockTextSet, KeepsEachTextOnce) {
    std::vector<std::string> texts = {"", "a", "pkg:bundra/acme/lib", "pkg:bundra/acme/lib2"};
    for (std::size_t length = 1; length <= 20; ++length)
        texts.push_back(std::string(length, 'x'));
    LockTextSet set(texts.size());
    for (const std::string& text : texts) {
        EXPECT_FALSE(set.contains(text)) << text;
        EXPECT_TRUE(set.insert(text)) << text;
    }
    for (const std::string& text : texts) {
        EXPECT_TRUE(set.contains(text)) << text;
        EXPECT_FALSE(set.insert(std::string(text))) << text; // equal text, another string
    }
    EXPECT_FALSE(set.contains("pkg:bundra/acme/li"));
}

// The slots come from the low bits of the hash. Texts that differ only in the last bytes of a
// word (the high bits of a little-endian load) must spread over them as random values would
// (2,500 into 8,192 places take about 2,150), not pile up in a few.
TEST(LockTextSet, TextsDifferingInOnePlaceSpreadOverTheSlots) {
    const std::string stems[] = {"urn:kpar:proj-", "Lib_", "pkg:bundra/bench/lib", ""};
    for (const std::string& stem : stems) {
        for (const bool at_front : {false, true}) {
            std::set<std::size_t> slots;
            for (int i = 0; i < 2500; ++i) {
                const std::string varying{static_cast<char>('A' + i / 50), static_cast<char>('A' + i % 50)};
                slots.insert(lock_text_hash(at_front ? varying + stem : stem + varying) & 8191);
            }
            EXPECT_GT(slots.size(), 1900u) << stem << (at_front ? " (at the front)" : "");
        }
    }
}

} // namespace
} // namespace bundra::lock
