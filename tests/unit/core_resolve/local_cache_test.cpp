#include "core/resolve/local_cache.hpp"

#include <gtest/gtest.h>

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

// A version is taken once, by exact text, from wherever it sits; the checksum index forgets the
// entry too. A second copy of a taken version is left for the end.
TEST(LocalCacheTest, TakesByExactVersionOnceAndKeepsBothIndexesInStep) {
    LocalCache cache;
    cache.insert("k1", "1.0.0", project::LocalSrcProject::at("/a"));
    cache.insert("k2", "2.0.0", project::LocalSrcProject::at("/b"));
    cache.insert("k3", "2.0.0", project::LocalSrcProject::at("/b-other"));
    cache.insert("k4", "3.0.0", project::LocalSrcProject::at("/c"));
    cache.reverse();

    EXPECT_FALSE(cache.take_version("2.0").has_value());
    EXPECT_FALSE(cache.take_version("2.0.0+build").has_value());
    EXPECT_EQ(cache.take_version("2.0.0")->project_path, "/b");
    EXPECT_FALSE(cache.take("k2").has_value());
    EXPECT_FALSE(cache.take_version("2.0.0").has_value());
    EXPECT_EQ(cache.take("k4")->project_path, "/c");
    EXPECT_FALSE(cache.take_version("3.0.0").has_value());
    EXPECT_EQ(paths_of(cache), (std::vector<std::string>{"k3=/b-other", "k1=/a"}));
    EXPECT_EQ(cache.take_last()->project_path, "/a");
    EXPECT_FALSE(cache.take_version("1.0.0").has_value());
    EXPECT_EQ(cache.take_last()->project_path, "/b-other");
}

} // namespace
} // namespace bundra::resolve
