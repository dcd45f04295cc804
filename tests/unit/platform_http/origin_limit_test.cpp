#include "platform/http/origin_limit.hpp"
#include "platform/http/origin_limits.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace platform::http::detail {
namespace {

// `rounds` rounds of transfers that each kept up while the origin used its whole limit.
void keep_up_for(OriginLimit& limit, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        const std::size_t transfers = limit.limit();
        for (std::size_t i = 0; i < transfers; ++i)
            limit.kept_up(true, std::nullopt);
    }
}

void overload(OriginLimit& limit) { limit.overloaded(limit.epoch()); }

TEST(OriginLimit, GrowsByDoublingUntilTheFirstOverloadThenByTwoPerRound) {
    OriginLimit limit;
    EXPECT_EQ(limit.limit(), OriginLimit::kStart);
    limit.kept_up(false, std::nullopt); // a transfer while the origin was not busy shows nothing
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

// Every answer of a busy origin counts, not only the one that took its last place: a client that
// asks a few at a time gets a limit of about twice that, and one that asks one at a time keeps
// the limit it started with.
TEST(OriginLimit, GrowsToTwiceWhatAClientAskingAFewAtATimeUses) {
    const std::vector<std::pair<std::size_t, std::size_t>> cases = {
        {1, OriginLimit::kStart}, {2, 5}, {3, 7}, {10, 21}, {40, OriginLimit::kTop}};
    for (const auto& [at_once, grown] : cases) {
        OriginLimit limit;
        for (int round = 0; round < 100; ++round)
            for (std::size_t i = 0; i < at_once; ++i)
                limit.kept_up(limit.busy(at_once), std::nullopt);
        EXPECT_EQ(limit.limit(), grown) << at_once << " at once";
    }
}

// An answer that took more than twice the quickest (and a millisecond) waited in a queue at the
// server: it holds the growth, without cutting the limit.
TEST(OriginLimit, AnswersSlowedByAQueueHoldTheGrowth) {
    using namespace std::chrono_literals;
    struct Case {
        OriginLimit::Duration quickest, answer;
        bool grows;
    };
    const std::vector<Case> cases = {
        {20ms, 41ms, true}, {20ms, 42ms, false}, {300us, 1600us, true}, {300us, 2ms, false}};
    for (const auto& [quickest, answer, grows] : cases) {
        OriginLimit limit;
        limit.kept_up(false, quickest);
        limit.kept_up(true, answer);
        EXPECT_EQ(limit.limit(), OriginLimit::kStart + (grows ? 1 : 0))
            << std::chrono::duration<double, std::milli>(answer).count() << " ms";
    }
    // Past the first overload a step takes half the limit's answers: a slow one among them
    // starts the count again.
    OriginLimit limit;
    limit.kept_up(false, 20ms);
    keep_up_for(limit, 3);
    overload(limit);
    const std::size_t cut = limit.limit();
    for (std::size_t i = 0; i + 1 < cut / 2; ++i)
        limit.kept_up(true, 20ms);
    limit.kept_up(true, 50ms);
    limit.kept_up(true, 20ms);
    EXPECT_EQ(limit.limit(), cut);
    for (std::size_t i = 0; i + 1 < cut / 2; ++i)
        limit.kept_up(true, 20ms);
    EXPECT_EQ(limit.limit(), cut + 1);
}

// New connections to a server that closes each one are spread over half its quickest answer,
// the limit's worth at a time; a keep-alive server's are not paced.
TEST(OriginLimit, PacesNewConnectionsOnlyToAServerThatClosesThem) {
    using namespace std::chrono_literals;
    OriginLimit limit;
    limit.kept_up(false, 40ms);
    EXPECT_EQ(limit.open_interval(), OriginLimit::Duration::zero());
    limit.closes_connections();
    limit.kept_up(false, 80ms);
    EXPECT_EQ(limit.open_interval(), 40ms / (2 * OriginLimit::kStart));
    keep_up_for(limit, 2);
    EXPECT_EQ(limit.open_interval(), OriginLimit::Duration(40ms) / (2 * limit.limit()));

    OriginLimit unanswered;
    unanswered.closes_connections();
    EXPECT_EQ(unanswered.open_interval(), OriginLimit::Duration::zero());
}

TEST(OriginLimit, StaysAtItsTopAndGrowsByTwoPerRoundForAServerThatClosesConnections) {
    OriginLimit limit;
    keep_up_for(limit, 20);
    EXPECT_EQ(limit.limit(), OriginLimit::kTop);
    OriginLimit closing;
    closing.closes_connections();
    keep_up_for(closing, 3);
    EXPECT_EQ(closing.limit(), OriginLimit::kStart + 6);
    keep_up_for(closing, 100);
    EXPECT_EQ(closing.limit(), OriginLimit::kTop);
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
