/*
 * Covers how the index for authentication is picked when no URL is given explicitly. Candidates
 * come from the comma-separated variable if it is set, otherwise from the configuration entries
 * flagged as default. One candidate is returned, several are an error that lists them, and none
 * leads to the built-in index.
 */
#include "cli/commands/auth/default_auth_index.hpp"
#include "core/index/index_location_list.hpp"

#include <gtest/gtest.h>

namespace bundra::cli {
namespace {

config::Config config_with_defaults(std::vector<std::pair<std::string, bool>> entries) {
    config::Config config;
    for (auto& [url, is_default] : entries) config.index.push_back(config::Index{std::nullopt, url, is_default});
    return config;
}

using List = std::vector<std::string>;

TEST(DefaultAuthIndex, CandidatesFromTheVariableOrTheConfiguration) {
    const config::Config config =
        config_with_defaults({{"https://a.example/", true}, {"https://b.example/", false}, {"https://a.example/", true},
                              {"https://c.example/", true}});
    // The entry for b is not flagged and the second a is a repeat, so four entries give two
    // candidates in their configured order.
    EXPECT_EQ(default_index_candidates(config, std::nullopt), (List{"https://a.example/", "https://c.example/"}));
    // The variable replaces the configuration; pieces are not trimmed and repeats are dropped.
    EXPECT_EQ(default_index_candidates(config, "https://x.example/,https://x.example/"), (List{"https://x.example/"}));
    EXPECT_EQ(default_index_candidates(config, "https://x.example/, https://y.example/"),
              (List{"https://x.example/", " https://y.example/"}));
    // Empty pieces are dropped. A variable that is set but holds no URL still hides the configured
    // defaults, so the list is empty rather than a and c.
    EXPECT_EQ(default_index_candidates(config, ",,"), List{});
    EXPECT_EQ(default_index_candidates(config, ""), List{});
}

TEST(DefaultAuthIndex, ChoosesOneOrRefusesSeveral) {
    ::unsetenv("BUNDRA_DEFAULT_INDEX");
    auto several = default_auth_index_url(
        config_with_defaults({{"https://a.example/", true}, {"https://c.example/", true}}));
    ASSERT_FALSE(several.has_value());
    EXPECT_EQ(several.error().message(), "more than one default index is configured (https://a.example/, "
                                         "https://c.example/); pass an explicit index URL");
    EXPECT_EQ(default_auth_index_url(config_with_defaults({{"https://a.example/", true}})).value(),
              "https://a.example/");
    ::setenv("BUNDRA_DEFAULT_INDEX", ",", 1);
    // A lone comma yields no candidates, and the configured default is not consulted again: the
    // built-in index is the answer.
    EXPECT_EQ(default_auth_index_url(config_with_defaults({{"https://a.example/", true}})).value(),
              index::builtin_default_index_url());
    ::unsetenv("BUNDRA_DEFAULT_INDEX");
}

} // namespace
} // namespace bundra::cli
