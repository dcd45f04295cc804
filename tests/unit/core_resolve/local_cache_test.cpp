#include "core/resolve/local_cache.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace bundra::resolve {
namespace {

std::vector<std::string> paths_of(const LocalCache& cache) {
    std::vector<std::string> out;
    for (const auto& entry : cache.entries())
        out.push_back(entry.checksum + "=" + entry.project.project_path);
    return out;
}

// A repeated key keeps the first place and the last project; taking by key leaves the others in
// order; the end is taken from after reversal, so the first inserted comes out first.
TEST(LocalCacheTest, KeepsFirstPlacesLastProjectsAndOrderThroughRemovals) {
    LocalCache cache;
    cache.insert("k1", "1.0.0", project::LocalSrcProject::at("/a"));
    cache.insert("k2", "2.0.0", project::LocalSrcProject::at("/b"));
    cache.insert("k1", "1.0.0", project::LocalSrcProject::at("/a2"));
    cache.insert("k3", "3.0.0", project::LocalSrcProject::at("/c"));
    EXPECT_EQ(paths_of(cache), (std::vector<std::string>{"k1=/a2", "k2=/b", "k3=/c"}));

    cache.reverse();
    EXPECT_FALSE(cache.take("K2").has_value());
    EXPECT_EQ(cache.take("k2")->project_path, "/b");
    EXPECT_FALSE(cache.take("k2").has_value());
    EXPECT_EQ(paths_of(cache), (std::vector<std::string>{"k3=/c", "k1=/a2"}));

    LocalCache moved = std::move(cache);
    EXPECT_EQ(moved.take_last()->project_path, "/a2");
    EXPECT_EQ(moved.take("k3")->project_path, "/c");
    EXPECT_FALSE(moved.take_last().has_value());
    EXPECT_TRUE(moved.empty());
}

std::vector<std::string> copies_of(const OpenPairing& pairing) {
    std::vector<std::string> out;
    for (const auto& copy : pairing.copies())
        out.push_back(copy.checksum + "=" + copy.project.project_path);
    std::ranges::sort(out);
    return out;
}

// A version is known by exact text while a copy of it stays; its pairing is made once, carries
// every copy of the version with its checksum, and comes out with each copy at the end, with the
// copy's place in it. Taking a copy by checksum forgets its version, and a second copy of the
// version keeps it known.
TEST(LocalCacheTest, KnowsVersionsExactlyAndKeepsPairingsWithTheirCopies) {
    LocalCache cache;
    cache.insert("k1", "1.0.0", project::LocalSrcProject::at("/a"));
    cache.insert("k2", "2.0.0", project::LocalSrcProject::at("/b"));
    cache.insert("k3", "2.0.0", project::LocalSrcProject::at("/b-other"));
    cache.insert("k4", "3.0.0", project::LocalSrcProject::at("/c"));
    cache.reverse();

    EXPECT_FALSE(cache.holds_version("2.0"));
    EXPECT_FALSE(cache.holds_version("2.0.0+build"));
    EXPECT_EQ(cache.open_pairing("2.0"), nullptr);
    const auto pairing = cache.open_pairing("1.0.0");
    ASSERT_NE(pairing, nullptr);
    EXPECT_EQ(cache.open_pairing("1.0.0"), pairing);
    EXPECT_EQ(copies_of(*pairing), (std::vector<std::string>{"k1=/a"}));
    const auto both = cache.open_pairing("2.0.0");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(copies_of(*both), (std::vector<std::string>{"k2=/b", "k3=/b-other"}));

    EXPECT_EQ(cache.take("k4")->project_path, "/c");
    EXPECT_FALSE(cache.holds_version("3.0.0"));
    EXPECT_EQ(cache.take("k2")->project_path, "/b");
    EXPECT_TRUE(cache.holds_version("2.0.0"));
    EXPECT_EQ(cache.open_pairing("2.0.0"), both);
    EXPECT_EQ(paths_of(cache), (std::vector<std::string>{"k3=/b-other", "k1=/a"}));
    EXPECT_EQ(cache.last_pairing().pairing, pairing);
    EXPECT_EQ(cache.take_last()->project_path, "/a");
    EXPECT_FALSE(cache.holds_version("1.0.0"));
    const PairedCopy last = cache.last_pairing();
    ASSERT_EQ(last.pairing, both);
    EXPECT_EQ(both->copies().at(last.slot).checksum, "k3");
    EXPECT_EQ(cache.take_last()->project_path, "/b-other");
    EXPECT_EQ(cache.last_pairing().pairing, nullptr);
}

// A candidate claims the copy whose checksum it has, whichever place the copy holds, and only
// once; with every copy claimed nothing is left to compare.
TEST(LocalCacheTest, APairingIsClaimedCopyByCopy) {
    OpenPairing pairing;
    const std::size_t first = pairing.add("k1", project::LocalSrcProject::at("/a"));
    const std::size_t second = pairing.add("k2", project::LocalSrcProject::at("/a-other"));
    EXPECT_EQ(pairing.claim("k3"), nullptr);
    const project::LocalSrcProject* claimed = pairing.claim("k2");
    ASSERT_NE(claimed, nullptr);
    EXPECT_EQ(claimed->project_path, "/a-other");
    EXPECT_TRUE(pairing.claimed(second));
    EXPECT_FALSE(pairing.claimed(first));
    EXPECT_EQ(pairing.claim("k2"), nullptr);
    EXPECT_FALSE(pairing.all_claimed());
    EXPECT_NE(pairing.claim("k1"), nullptr);
    EXPECT_TRUE(pairing.all_claimed());
}

} // namespace
} // namespace bundra::resolve
