#include "platform/http/origin_limit.hpp"
#include "platform/http/origin_limits.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::http::detail {
namespace {

// `rounds` rounds of transfers that each kept up while the origin used its whole limit.
void keep_up_for(OriginLimit& limit, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        const std::size_t transfers = limit.limit();
        for (std::size_t i = 0; i < transfers; ++i)
            limit.kept_up(true);
    }
}

void overload(OriginLimit& limit) { limit.overloaded(limit.epoch()); }

TEST(OriginLimit, GrowsByDoublingUntilTheFirstOverloadThenByTwoPerRound) {
    OriginLimit limit;
    EXPECT_EQ(limit.limit(), OriginLimit::kStart);
    limit.kept_up(false); // a transfer that did not use the whole limit shows nothing
    EXPECT_EQ(limit.limit(), OriginLimit::kStart);
    keep_up_for(limit, 2);
    EXPECT_EQ(limit.limit(), 4 * OriginLimit::kStart);
    overload(limit);
    EXPECT_EQ(limit.limit(), 2 * OriginLimit::kStart);
    keep_up_for(limit, 2);
    EXPECT_EQ(limit.limit(), 2 * OriginLimit::kStart + 4);
}

// One overload shows itself in many transfers at once (every connection of a burst waits for the
// kernel's retry): the signs of transfers started before the cut cut nothing more.
TEST(OriginLimit, HalvesOncePerOverloadAndNeverBelowOne) {
    OriginLimit limit;
    keep_up_for(limit, 3);
    ASSERT_EQ(limit.limit(), 32u);
    const std::uint64_t burst = limit.epoch();
    for (int i = 0; i < 20; ++i)
        limit.overloaded(burst);
    EXPECT_EQ(limit.limit(), 16u);
    for (int i = 0; i < 10; ++i)
        overload(limit);
    EXPECT_EQ(limit.limit(), 1u);
}

// A server that looked overloaded once gets back to three quarters of that level by two per round,
// and past that only slowly: a moment of keeping up does not give it its top again.
TEST(OriginLimit, ComesBackSlowlyAfterAnOverload) {
    OriginLimit limit;
    keep_up_for(limit, 5);
    ASSERT_EQ(limit.limit(), OriginLimit::kTop);
    overload(limit);
    ASSERT_EQ(limit.limit(), OriginLimit::kTop / 2);
    keep_up_for(limit, 5);
    EXPECT_EQ(limit.limit(), OriginLimit::kTop / 2 + 10);
    keep_up_for(limit, 3);
    EXPECT_EQ(limit.limit(), OriginLimit::kTop * 3 / 4);
    keep_up_for(limit, 100);
    EXPECT_EQ(limit.limit(), OriginLimit::kTop * 3 / 4);
}

TEST(OriginLimit, StaysAtItsTopAndLowerForAServerThatClosesConnections) {
    OriginLimit limit;
    keep_up_for(limit, 20);
    EXPECT_EQ(limit.limit(), OriginLimit::kTop);
    limit.closes_connections();
    EXPECT_EQ(limit.limit(), OriginLimit::kClosingTop);
    keep_up_for(limit, 20);
    EXPECT_EQ(limit.limit(), OriginLimit::kClosingTop);
}

TEST(OriginLimits, OriginIsSchemeHostAndPort) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"http://127.0.0.1:8000/index/a.json", "http://127.0.0.1:8000"},
        {"HTTP://Example.COM/a", "http://example.com:80"},
        {"https://example.com?q", "https://example.com:443"},
        {"https://user:pass@example.com:8443/#x", "https://example.com:8443"},
        {"http://[::1]/a", "http://[::1]:80"},
        {"http://[::1]:81/a", "http://[::1]:81"},
        {"not a url", "not a url"},
    };
    for (const auto& [url, origin] : cases)
        EXPECT_EQ(OriginLimits::origin_of(url), origin) << url;
}

// Many origins (a chain of redirects, say) do not make the map grow; an origin that a transfer
// still holds keeps its state however many others come after it.
TEST(OriginLimits, RemembersOnlyAFewOriginsButKeepsThoseInUse) {
    OriginLimits origins;
    const auto held = origins.of("http://held.example/");
    held->running = 1;
    const auto url = [](int i) { return "http://host" + std::to_string(i) + ".example/"; };
    for (int i = 0; i < 1000; ++i)
        origins.of(url(i));
    EXPECT_EQ(origins.remembered(), OriginLimits::kRemembered);
    EXPECT_EQ(origins.of("http://HELD.example:80/other"), held);
    EXPECT_EQ(origins.of(url(999)), origins.of(url(999) + "path"));
}

} // namespace
} // namespace platform::http::detail
