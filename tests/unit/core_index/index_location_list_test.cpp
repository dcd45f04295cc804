#include "core/index/index_location_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bundra::index {
namespace {

// An index as the configuration names it.
config::Index configured(std::string url, bool is_default = false) {
    return config::Index{std::nullopt, std::move(url), is_default};
}

std::vector<std::string> texts(const std::vector<IndexLocation>& locations) {
    std::vector<std::string> out;
    for (const auto& location : locations)
        out.push_back(location.text());
    return out;
}

TEST(IndexLocationList, DefaultEntriesComeLastAndReplaceTheBuiltInUnlessDefaultsAreGiven) {
    const std::string a = "https://a.test/", b = "https://b.test/", c = "https://c.test/", x = "https://x.test/",
                      d = "https://d.test/", builtin = "https://builtin.test/";
    const std::vector<std::string> builtins{builtin};
    struct Case {
        std::string name;
        std::vector<config::Index> config;
        std::vector<std::string> index_urls, default_index_urls, expected;
    };
    const Case cases[] = {
        {"default entries replace the built-in",
         {configured(a, true), configured(b), configured(c, true)},
         {x},
         {},
         {x, b, a, c}},
        {"no default entry", {configured(b), configured(c)}, {x}, {}, {x, b, c, builtin}},
        {"given defaults drop default entries",
         {configured(a, true), configured(b), configured(c, true)},
         {x},
         {d},
         {x, b, d}},
        {"nothing configured", {}, {}, {}, {builtin}},
        {"duplicates stay", {configured(x)}, {x, x}, {}, {x, x, x, builtin}},
    };
    for (const Case& c : cases) {
        auto locations = resolve_index_locations(c.config, c.index_urls, builtins, c.default_index_urls);
        ASSERT_TRUE(locations.has_value()) << c.name << ": " << locations.error().message();
        EXPECT_EQ(texts(*locations), c.expected) << c.name;
    }
}

TEST(IndexLocationList, TheFirstBadTextInListOrderIsTheError) {
    const std::vector<config::Index> config{configured("ftp://config.test/"),
                                            configured("https://ok.test/{bad}", true)};
    const std::vector<std::string> index_urls{"https://ok.test/", "relative/path"};
    auto locations = resolve_index_locations(config, index_urls, {}, {});
    ASSERT_FALSE(locations.has_value());
    EXPECT_EQ(locations.error().kind(), IndexLocationError::Kind::RelativeUrl);
    EXPECT_EQ(locations.error().url(), "relative/path");

    // A bad entry left out of the list is never parsed.
    const std::vector<std::string> defaults{"https://d.test/"};
    auto without =
        resolve_index_locations(std::vector<config::Index>{configured("https://u:p@x/", true)}, {}, {}, defaults);
    ASSERT_TRUE(without.has_value()) << without.error().message();
    EXPECT_EQ(texts(*without), std::vector<std::string>{"https://d.test/"});
}

TEST(IndexLocationList, TheBuiltInDefaultIsAnHttpsLocation) {
    auto builtin = parse_index_location(builtin_default_index_url());
    ASSERT_TRUE(builtin.has_value()) << builtin.error().message();
    ASSERT_NE(builtin->plain_url(), nullptr);
    EXPECT_EQ(builtin->plain_url()->scheme(), "https");
}

} // namespace
} // namespace bundra::index
