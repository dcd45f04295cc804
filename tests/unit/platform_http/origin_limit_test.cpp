#include "platform/http/origin_limit.hpp"
#include "platform/http/origin_limits.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <queue>
#include <string>
#include <utility>
#include <vector>

namespace platform::http::detail {
namespace {

using Clock = OriginLimit::Clock;
// Answers that all come at one moment take no time: no round of them is judged, only how the
// limit grows or is cut on each answer shows.
constexpr Clock::time_point kNoTime{};

// `rounds` rounds of transfers that each kept up while the origin used its whole limit.
void keep_up_for(OriginLimit& limit, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        const std::size_t transfers = limit.limit();
        for (std::size_t i = 0; i < transfers; ++i)
            limit.kept_up(true, std::nullopt, 1, kNoTime);
    }
}

void overload(OriginLimit& limit) { limit.overloaded(limit.epoch()); }

TEST(OriginLimit, GrowsByDoublingUntilTheFirstOverloadThenByTwoPerRound) {
    OriginLimit limit;
    EXPECT_EQ(limit.limit(), OriginLimit::kStart);
    limit.kept_up(false, std::nullopt, 1, kNoTime); // a transfer while the origin was not busy shows nothing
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
    keep_up_for(limit, 11);
    EXPECT_EQ(limit.limit(), OriginLimit::kTop * 3 / 4);
    keep_up_for(limit, 100);
    EXPECT_EQ(limit.limit(), OriginLimit::kTop * 3 / 4);
}

// Every answer of a busy origin counts, not only the one that took its last place: a client that
// asks a few at a time gets a limit of about twice that, and one that asks one at a time keeps
// the limit it started with.
TEST(OriginLimit, GrowsToTwiceWhatAClientAskingAFewAtATimeUses) {
    const std::vector<std::pair<std::size_t, std::size_t>> cases = {
        {1, OriginLimit::kStart}, {2, 5}, {3, 7}, {10, 21}, {40, 81}, {70, OriginLimit::kTop}};
    for (const auto& [at_once, grown] : cases) {
        OriginLimit limit;
        for (int round = 0; round < 100; ++round)
            for (std::size_t i = 0; i < at_once; ++i)
                limit.kept_up(limit.busy(at_once), std::nullopt, 1, kNoTime);
        EXPECT_EQ(limit.limit(), grown) << at_once << " at once";
    }
}

// Runs `answers` answers with the whole limit under way all along, as a client with requests
// enough keeps it: each answer takes `answer_time(i, under_way)` and comes that share of it after
// the one before, a new transfer taking its place at once. Gives how many were under way on
// average.
template <class AnswerTime>
double run_answers(OriginLimit& limit, Clock::time_point& now, int answers, AnswerTime answer_time) {
    double total = 0;
    for (int i = 0; i < answers; ++i) {
        const std::size_t under_way = limit.limit();
        total += static_cast<double>(under_way);
        limit.under_way(under_way, now);
        const OriginLimit::Duration answer = answer_time(i, under_way);
        now += answer / under_way;
        limit.kept_up(true, answer, under_way, now);
    }
    return total / answers;
}

// The limit follows answers per second, not the time of single answers. A server whose answers
// spread far past the quickest (threads taking turns) but that answers more per second the more
// is under way is given the top; one that serves `capacity` at a time, the others waiting their
// turn, answers no more per second past that: the limit is held a step or so above it, without
// a cut, however long it runs; and one that answers fewer per second as more are under way
// (threads thrashing) is cut back to about where it served best.
TEST(OriginLimit, FollowsAnswersPerSecondNotTheSpreadOfAnswerTimes) {
    using namespace std::chrono_literals;
    const auto spread = [](int i, std::size_t) { return OriginLimit::Duration(i % 3 == 0 ? 90ms : 20ms); };
    for (const bool closing : {false, true}) {
        OriginLimit limit;
        if (closing) limit.closes_connections();
        Clock::time_point now{};
        run_answers(limit, now, 20'000, spread);
        EXPECT_EQ(limit.limit(), closing ? OriginLimit::kClosingTop : OriginLimit::kTop) << closing;
        EXPECT_FALSE(limit.held());
    }
    for (const std::size_t capacity : {6u, 16u, 40u}) {
        SCOPED_TRACE(std::to_string(capacity) + " at a time");
        const auto queued = [capacity](int, std::size_t under_way) {
            return OriginLimit::Duration(20ms) * std::max(under_way, capacity) / capacity;
        };
        OriginLimit limit;
        Clock::time_point now{};
        run_answers(limit, now, 2'000, queued);
        const double on_average = run_answers(limit, now, 20'000, queued);
        EXPECT_GE(limit.limit(), capacity);
        EXPECT_LE(on_average, 2.0 * capacity + 2);
        EXPECT_EQ(limit.epoch(), 0u) << "a server that keeps its pace is not overloaded";
    }
    const auto thrashing = [](int, std::size_t under_way) {
        constexpr std::size_t best = 16;
        const auto answer = OriginLimit::Duration(20ms);
        const auto over = static_cast<OriginLimit::Duration::rep>(std::max(under_way, best));
        return answer * over * over * over / static_cast<OriginLimit::Duration::rep>(best * best * best);
    };
    OriginLimit limit;
    Clock::time_point now{};
    run_answers(limit, now, 2'000, thrashing);
    EXPECT_GT(limit.epoch(), 0u);
    EXPECT_LE(run_answers(limit, now, 20'000, thrashing), 2.0 * 16 + 2);
}

// A server that closes its connections accepts each before it answers, and its answers come in
// bursts as its accept loop takes turns with the threads serving them: a round of one answer's time
// may hold a stall and read as far fewer answers per second. Such a server that keeps up with all
// asked of it is given its top, not held or cut on those stalls.
TEST(OriginLimit, TheBurstsOfAServerThatClosesConnectionsAreNoOverload) {
    using namespace std::chrono_literals;
    const auto bursts = [](int i, std::size_t under_way) {
        const auto answer = OriginLimit::Duration(20ms);
        return i % 16 == 15 ? answer * static_cast<OriginLimit::Duration::rep>(under_way) : answer;
    };
    OriginLimit limit;
    limit.closes_connections();
    Clock::time_point now{};
    run_answers(limit, now, 20'000, bursts);
    EXPECT_EQ(limit.limit(), OriginLimit::kClosingTop);
    EXPECT_EQ(limit.epoch(), 0u);
}

// A round only counts the time in which the client had transfers under way as time at that
// level: a pause in which it asked for nothing is no fall in what the server serves.
TEST(OriginLimit, APauseOfTheClientIsNoOverload) {
    using namespace std::chrono_literals;
    const auto steady = [](int, std::size_t) { return OriginLimit::Duration(20ms); };
    OriginLimit limit;
    Clock::time_point now{};
    run_answers(limit, now, 200, steady);
    for (int pause = 0; pause < 50; ++pause) {
        limit.under_way(0, now);
        now += 500ms;
        run_answers(limit, now, 40, steady);
    }
    EXPECT_EQ(limit.epoch(), 0u);
    EXPECT_EQ(limit.limit(), OriginLimit::kTop);
}

// A server that serves `capacity` requests at a time: its answers take the quickest time while
// no more are under way, and longer in proportion past that, the others waiting in its queue.
OriginLimit::Duration answer_time(std::size_t under_way, std::size_t capacity) {
    using namespace std::chrono_literals;
    return OriginLimit::Duration(20ms) * std::max(under_way, capacity) / capacity;
}

// A client that keeps as many transfers under way as it wants and its limit lets it, each answered
// `answer_time(under_way)` after it started, so that a change of level shows in the answers only
// an answer's time later (as at a real server, unlike `run_answers`). `run_for` gives the lowest
// limit seen meanwhile.
class LaggingClient {
public:
    explicit LaggingClient(OriginLimit& limit) : limit_(limit) {}

    template <class AnswerTime>
    std::size_t run_for(OriginLimit::Duration length, std::size_t wanted, AnswerTime answer_time) {
        const Clock::time_point until = now_ + length;
        std::size_t least = limit_.limit();
        start_up_to(wanted, answer_time);
        while (!ends_.empty() && ends_.top().first <= until) {
            const auto [end, took] = ends_.top();
            ends_.pop();
            now_ = end;
            const std::size_t under_way = ends_.size() + 1;
            limit_.kept_up(limit_.busy(under_way), took, under_way, now_);
            limit_.under_way(ends_.size(), now_);
            start_up_to(wanted, answer_time);
            least = std::min(least, limit_.limit());
        }
        now_ = until;
        return least;
    }

private:
    template <class AnswerTime> void start_up_to(std::size_t wanted, AnswerTime answer_time) {
        while (ends_.size() < std::min(wanted, limit_.limit())) {
            const OriginLimit::Duration took = answer_time(ends_.size() + 1);
            ends_.emplace(now_ + took, took);
            limit_.under_way(ends_.size(), now_);
        }
    }

    using End = std::pair<Clock::time_point, OriginLimit::Duration>;
    OriginLimit& limit_;
    Clock::time_point now_{};
    std::priority_queue<End, std::vector<End>, std::greater<>> ends_;
};

// A client that now and then asks a few at a time for a while, then one at a time (a chain in
// which each answer names the next request), and then many again: a round that spans the change
// counts the answers of the level before it, answers per second that have nothing to do with how
// many it then has under way. Such lulls are the client's, not the server's: the limit stays where
// the server's answers per second put it.
TEST(OriginLimit, ALullOfTheClientsDoesNotTakeTheLimitDown) {
    using namespace std::chrono_literals;
    struct Lull {
        OriginLimit::Duration few_for;
        std::size_t few;
        OriginLimit::Duration chain_for;
    };
    const std::vector<Lull> lulls = {{200ms, 8, 400ms}, {200ms, 16, 100ms}, {400ms, 4, 400ms}, {0ms, 0, 800ms}};
    for (const std::size_t capacity : {std::size_t{1000}, std::size_t{40}}) {
        const auto at_capacity = [capacity](std::size_t under_way) { return answer_time(under_way, capacity); };
        for (const auto& [few_for, few, chain_for] : lulls) {
            SCOPED_TRACE(std::to_string(capacity) + " at a time, " + std::to_string(few) + " for a while");
            OriginLimit limit;
            LaggingClient client(limit);
            client.run_for(1s, 1000, at_capacity);
            const std::size_t grown = limit.limit();
            ASSERT_GE(grown, std::min(capacity, OriginLimit::kTop));
            for (int lull = 0; lull < 3; ++lull) {
                client.run_for(few_for, few, at_capacity);
                client.run_for(chain_for, 1, at_capacity);
                EXPECT_GE(client.run_for(1s, 1000, at_capacity), std::min(grown, capacity)) << "after lull " << lull;
            }
            EXPECT_EQ(limit.epoch(), 0u);
        }
    }
}

// Answers that come far fewer per second for a moment (a server that stalled, or a client that
// read them late) cut the limit, but cost no kernel retry as a dropped connection does: once the
// answers keep their pace again the limit grows back to its top as it grew at first, not by a step
// per many rounds past three quarters of where it was cut.
TEST(OriginLimit, GrowsBackAtOnceAfterAMomentOfFewerAnswers) {
    using namespace std::chrono_literals;
    const auto quick = [](std::size_t under_way) { return answer_time(under_way, 1000); };
    const auto stalled = [](std::size_t) { return OriginLimit::Duration(400ms); };
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closing" : "keep-alive");
        OriginLimit limit;
        if (closing) limit.closes_connections();
        LaggingClient client(limit);
        client.run_for(60ms, 1000, quick);
        client.run_for(1500ms, 1000, stalled);
        ASSERT_GT(limit.epoch(), 0u) << "the stall cut the limit";
        client.run_for(3s, 1000, quick);
        EXPECT_EQ(limit.limit(), closing ? OriginLimit::kClosingTop : OriginLimit::kTop);
    }
}

// New connections to a server that closes each one are spread over half its quickest answer,
// the limit's worth at a time; a keep-alive server's are not paced.
TEST(OriginLimit, PacesNewConnectionsOnlyToAServerThatClosesThem) {
    using namespace std::chrono_literals;
    OriginLimit limit;
    limit.kept_up(false, 40ms, 1, kNoTime);
    EXPECT_EQ(limit.open_interval(), OriginLimit::Duration::zero());
    limit.closes_connections();
    limit.kept_up(false, 80ms, 1, kNoTime);
    EXPECT_EQ(limit.open_interval(), 40ms / (2 * OriginLimit::kStart));
    keep_up_for(limit, 2);
    EXPECT_EQ(limit.open_interval(), OriginLimit::Duration(40ms) / (2 * limit.limit()));

    OriginLimit unanswered;
    unanswered.closes_connections();
    EXPECT_EQ(unanswered.open_interval(), OriginLimit::Duration::zero());
}

// A server that closes its connections has a lower top than one that keeps them, and one found to
// close them once the limit is past that top is brought down to it at once.
TEST(OriginLimit, StaysAtItsTopAndGrowsByTwoPerRoundForAServerThatClosesConnections) {
    static_assert(OriginLimit::kClosingTop < OriginLimit::kTop);
    OriginLimit limit;
    keep_up_for(limit, 20);
    EXPECT_EQ(limit.limit(), OriginLimit::kTop);
    OriginLimit closing;
    closing.closes_connections();
    keep_up_for(closing, 3);
    EXPECT_EQ(closing.limit(), OriginLimit::kStart + 6);
    keep_up_for(closing, 100);
    EXPECT_EQ(closing.limit(), OriginLimit::kClosingTop);
    limit.closes_connections();
    EXPECT_EQ(limit.limit(), OriginLimit::kClosingTop);
    keep_up_for(limit, 100);
    EXPECT_EQ(limit.limit(), OriginLimit::kClosingTop);
}

// Over HTTP/2 the limit counts the streams of one connection: past what it carries libcurl would
// open another. It grows no further than that, less the streams left to wanted transfers, and a
// limit already past it when the server is seen to multiplex comes down to it at once.
TEST(OriginLimit, StaysWithinOneConnectionsStreamsOnceTheServerMultiplexes) {
    constexpr std::size_t top = OriginLimit::kStreamsPerConnection - OriginLimit::kWantedStreams;
    static_assert(OriginLimit::kWantedStreams > 0 && top < OriginLimit::kTop);
    OriginLimit early;
    early.multiplexes();
    keep_up_for(early, 1);
    EXPECT_EQ(early.limit(), 2 * OriginLimit::kStart); // it still doubles while it probes
    keep_up_for(early, 20);
    EXPECT_EQ(early.limit(), top);
    OriginLimit late;
    keep_up_for(late, 20);
    ASSERT_EQ(late.limit(), OriginLimit::kTop);
    late.multiplexes();
    EXPECT_TRUE(late.multiplexing());
    EXPECT_EQ(late.limit(), top);
    keep_up_for(late, 20);
    EXPECT_EQ(late.limit(), top);
}

// `rounds` rounds in which the origin's whole limit is under way at a server of that `capacity`.
void serve_rounds(OriginLimit& limit, std::size_t capacity, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        const std::size_t under_way = limit.limit();
        for (std::size_t i = 0; i < under_way; ++i)
            limit.kept_up(true, answer_time(under_way, capacity), under_way, kNoTime);
    }
}

// A server that closes its connections and has overflowed once queues the ones it cannot serve
// yet in a short queue, and its answers slow as that queue grows: the limit stops growing once
// about one waits and comes down by one a round while two or more do, so it settles just above
// what the server serves, up or down, before its queue could overflow again. Before an overflow
// (a deep queue, or answers slowed by the client itself) and at a keep-alive server, answers
// slowed the same way count nobody as waiting (their answers per second tell instead).
TEST(OriginLimit, SettlesWhereAServerThatClosesConnectionsAndOverflowedStartsToQueue) {
    const std::vector<std::pair<std::size_t, std::size_t>> capacities = {{20, 9}, {30, 12}, {12, 40}, {6, 3}};
    for (const auto& [first, then] : capacities) {
        SCOPED_TRACE(std::to_string(first) + " then " + std::to_string(then) + " at a time");
        OriginLimit limit;
        limit.closes_connections();
        limit.kept_up(false, answer_time(1, first), 1, kNoTime);
        keep_up_for(limit, 30);
        ASSERT_EQ(limit.limit(), OriginLimit::kClosingTop);
        overload(limit);
        for (const std::size_t capacity : {first, then}) {
            serve_rounds(limit, capacity, 100);
            EXPECT_GE(limit.limit(), capacity);
            EXPECT_LE(limit.limit(), capacity + 2);
            EXPECT_LE(limit.waiting(), 2.0);
        }
        EXPECT_EQ(limit.epoch(), 1u) << "nothing here is another overload";
    }
    for (const bool closing : {false, true}) {
        OriginLimit unqueued;
        if (closing) unqueued.closes_connections();
        serve_rounds(unqueued, 10, 100);
        EXPECT_GT(unqueued.limit(), 20u) << (closing ? "closing" : "keep-alive");
        EXPECT_EQ(unqueued.waiting(), 0.0);
    }
}

// A short queue that overflowed is not held at three quarters of that level: while nobody waits
// there the limit grows back by two per round to an eighth (two at least) below it, where the
// queue is less likely to overflow again as the server's pace varies, and past that only slowly,
// however many the server could serve. The cut itself starts the count of those waiting afresh:
// the queue it showed is the one the cut answered.
TEST(OriginLimit, GrowsBackToJustBelowWhereAShortQueueOverflowedWhileNobodyWaitsThere) {
    struct Case {
        int rounds; // of growth before the overflow
        std::size_t overflowed_at;
        std::size_t grows_to;
    };
    for (const auto& [rounds, overflowed_at, grows_to] :
         std::vector<Case>{{2, 8, 6}, {6, 16, 14}, {11, 26, 23}, {18, 40, 35}}) {
        SCOPED_TRACE("overflowed at " + std::to_string(overflowed_at));
        OriginLimit limit;
        limit.closes_connections();
        limit.kept_up(false, answer_time(1, 1), 1, kNoTime);
        keep_up_for(limit, rounds);
        ASSERT_EQ(limit.limit(), overflowed_at);
        overload(limit);
        ASSERT_EQ(limit.limit(), overflowed_at / 2);
        for (const auto& [capacity, highest] :
             std::vector<std::pair<std::size_t, std::size_t>>{{grows_to, grows_to + 1}, {64, grows_to}}) {
            serve_rounds(limit, capacity, 30);
            EXPECT_GE(limit.limit(), grows_to) << capacity << " at a time";
            EXPECT_LE(limit.limit(), highest) << capacity << " at a time";
        }
        EXPECT_EQ(limit.epoch(), 1u);
        limit.kept_up(true, answer_time(64, limit.limit()), limit.limit(), kNoTime); // the server slowed
        ASSERT_GT(limit.waiting(), 0.0);
        overload(limit);
        EXPECT_EQ(limit.waiting(), 0.0);
    }
}

// Fewer answers per second as more are under way cut the limit of a server that closes its
// connections as they cut any other's, but show nothing of its accept queue: answers slowed while
// nothing was dropped count nobody as waiting, as before any cut.
TEST(OriginLimit, FewerAnswersPerSecondShowNoShortQueue) {
    using namespace std::chrono_literals;
    const auto thrashing = [](int, std::size_t under_way) {
        constexpr std::size_t best = 16;
        const auto over = static_cast<OriginLimit::Duration::rep>(std::max(under_way, best));
        return OriginLimit::Duration(20ms) * over * over * over /
               static_cast<OriginLimit::Duration::rep>(best * best * best);
    };
    OriginLimit limit;
    limit.closes_connections();
    Clock::time_point now{};
    run_answers(limit, now, 2'000, thrashing);
    ASSERT_GT(limit.epoch(), 0u);
    serve_rounds(limit, 4, 100);
    EXPECT_EQ(limit.waiting(), 0.0);
}

// A connection to a server that closes its connections is overdue once it waited far longer than
// its connections take (and at least 30 ms): the kernel then waits for its retry.
// Nothing is overdue before a first connection was made, nor at a keep-alive server.
TEST(OriginLimit, ConnectIsOverdueFarPastTheQuickestToAServerThatClosesConnections) {
    using namespace std::chrono_literals;
    struct Case {
        bool closing;
        std::optional<OriginLimit::Duration> quickest_connect;
        OriginLimit::Duration waited;
        bool overdue;
    };
    const std::vector<Case> cases = {
        {true, 200us, 29ms, false}, {true, 200us, 31ms, true},       {true, 50ms, 199ms, false},
        {true, 50ms, 201ms, true},  {true, std::nullopt, 5s, false}, {false, 200us, 5s, false},
    };
    for (const auto& [closing, quickest_connect, waited, overdue] : cases) {
        OriginLimit limit;
        if (closing) limit.closes_connections();
        if (quickest_connect) {
            limit.connected(*quickest_connect * 3);
            limit.connected(*quickest_connect);
        }
        EXPECT_EQ(limit.connect_overdue(waited), overdue)
            << closing << " " << std::chrono::duration<double, std::milli>(waited).count() << " ms";
    }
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
