#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform::http::detail {

// How many transfers to one origin may be under way at once, learnt from how the server copes:
// the limit starts low, doubles each round while the server keeps up, and is cut on a sign of
// overload (a connection the kernel had to retry, a connection refused or reset while others were
// open, fewer answers per second as more requests were under way). Signs from transfers started
// before the last cut belong to the overload already answered and cut nothing more. After a cut
// the limit grows back by two per round; after one for a connection dropped, refused or reset,
// only up to three quarters of the level where that happened, and past that only after many
// rounds (more after each such overload met there again), so that a server which kept up for a
// moment is not given its top again at once: another drop holds its requests for a second of the
// kernel's retry. A cut for fewer answers per second, if wrong (the client read its answers late,
// say), costs a round or two, and holding the limit below it for good would cost the rest of the
// requests far more. It never falls
// below one nor grows past its top: a server that keeps its connections may take twice as many as
// one that pays an accept for each, whose short queue is what overflows first. Over HTTP/2 the
// transfers under way are streams that share a few connections: the limit counts them the same,
// and once the server is seen to multiplex it stays below the streams one connection carries, a
// few of those left to the transfers a caller waits on, so that they all share one connection
// rather than have libcurl open another for each transfer past them.
//
// Every answer that kept up while the origin was busy counts towards growth, busy meaning that at
// least half the limit was in use: a client that asks a few at a time still earns a limit of twice
// what it uses, ready for its next burst, while one that never uses its limit does not grow it.
//
// The growth follows throughput, not the time of single answers: answers spread past the quickest
// for reasons that cost the server no capacity (threads that take turns, the client's own work
// between its reads), and reading that spread as a queue would hold a server far below what it
// serves. The answers are counted in rounds of at least half the limit's worth and the quickest
// answer's time (four of those at a server that closes its connections, whose answers come in
// bursts as it accepts each), each giving answers per second and the transfers under way over its time (a
// pause of the client's lowers both alike). A round with at least half as many again under way
// as the reference round before it must bring answers per second that rise by a third of that
// share or more; then it is the new reference. When it does not, the server serves about what it
// can: the limit is held a step above the reference (half as many again, and one). After a few
// such rounds the limit goes back to the reference's level to measure it afresh, since the
// reference may stem from a moment the server was quicker, and is judged again from there. Two
// rounds in a row with far fewer answers per second than the reference show the server
// overloaded: the limit is cut back to the reference's level. Only a round with at least half the
// limit in use all through it is judged, as only such answers count towards growth: an answer
// shows the level it was asked at an answer's time later, so a round that spans a lull of the
// client's (a chain of one request at a time, say) counts answers of the level before. A burst
// after the lull would read as more under way bringing fewer answers, the drain into it as a gain
// that later rounds fall short of.
//
// A server that closes its connections pays an accept for each request, and what overflows first
// is the queue of connections it has not accepted yet (five for Python's `http.server`), not the
// number it serves at once: a burst of new connections is dropped by the kernel even when the
// server would serve them all. So new connections to such a server are paced: the limit's worth
// spread over half the quickest answer seen, which at the same number under way gives the server
// the connections as fast as it answers them but never in one burst. Pacing holds only requests
// made ahead; a request the caller waits on is never held.
//
// Once a connection to such a server was dropped, its accept queue is known to be short (fewer
// answers per second alone do not show that), and the answers show it filling before it overflows
// again: a connection is complete once the kernel queues it, so the time it then waits to be
// accepted adds to the first byte of its answer. By Little's law, the transfers under way times the
// share of an answer's time beyond the quickest answer is about how many wait at the server rather
// than being served. Smoothed over the answers, that count holds the growth once one waits, and
// takes the limit down by one after a round of answers in which two or more waited, so that the
// limit settles where the server is busy but its queue short, below the next drop. There the count
// rules: the rounds of answers per second are not judged, the limit grows back by two per round up
// to an eighth below where the queue overflowed (slowly only past that: it overflows again near
// there as the server's pace varies), and a cut starts the count
// afresh (the queue it showed is the one the cut answered). Before a first drop the count is not kept:
// answers that are slow for the client's own reasons (it reads them between its own work) look the
// same, and would hold a server with a deep queue far below what it serves.
class OriginLimit {
public:
    using Clock = std::chrono::steady_clock;
    using Duration = Clock::duration;

    static constexpr std::size_t kStart = 4;
    static constexpr std::size_t kTop = 128;
    static constexpr std::size_t kClosingTop = 64;
    // The streams one HTTP/2 connection carries at once, as libcurl is told (most servers allow at
    // least as many), and of those the ones the limit leaves to transfers a caller waits on.
    static constexpr std::size_t kStreamsPerConnection = 100;
    static constexpr std::size_t kWantedStreams = 4;

    std::size_t limit() const { return window_; }
    // Counts the cuts; a transfer notes it when it starts.
    std::uint64_t epoch() const { return epoch_; }
    // Whether `running` transfers under way use enough of the limit to show what it is worth.
    bool busy(std::size_t running) const { return 2 * running >= window_; }
    // The least time between two new connections (zero: no pacing).
    Duration open_interval() const;

    // A transfer ended `at` without a sign of overload, the first byte of its answer `first_byte`
    // after it started (when known), `under_way` transfers to the origin under way as it ended
    // (itself among them). Only one that ran while the origin was busy shows that the server
    // keeps up with that many.
    void kept_up(bool while_busy, std::optional<Duration> first_byte, std::size_t under_way, Clock::time_point at);
    // Whether the growth is held: more transfers under way did not bring more answers per second.
    bool held() const;
    // From `at` on, `count` transfers to the origin are under way.
    void under_way(std::size_t count, Clock::time_point at);
    // About how many transfers wait at a server that closes its connections and has overflowed
    // (smoothed).
    double waiting() const { return waiting_; }
    // A transfer started in `started_in` showed a sign of overload: its connection was dropped,
    // refused or reset.
    void overloaded(std::uint64_t started_in);
    // The server closes its connections (HTTP/1.0, `Connection: close`): growth by two per round
    // from the start, and new connections paced.
    void closes_connections();
    // The server multiplexes its transfers over shared connections (HTTP/2).
    void multiplexes();
    bool multiplexing() const { return multiplexing_; }

    // A new connection to the server was made `connect` after its transfer started.
    void connected(Duration connect);
    // Whether a connection to a server that closes its connections, still unanswered `waited`
    // after its transfer started, was dropped: far longer than its connections take, with no
    // answer before the kernel's retry a second later. Knowing that at once, rather than once the
    // retry is through, cuts the limit before the burst that overflowed the server's accept queue
    // is followed by more. Nothing is known before a first connection was made.
    bool connect_overdue(Duration waited) const { return waited > connect_overdue_after(); }
    // How long after it began a connection counts as overdue (`Duration::max()`: never).
    Duration connect_overdue_after() const;

private:
    std::size_t top() const;
    // The server closes its connections and a connection to it was dropped: its queue is short.
    // Fewer answers per second alone tell nothing of its queue.
    bool short_queue() const { return closing_ && dropped_connection_; }
    void note_waiting(Duration first_byte, std::size_t under_way);
    // Whether growing to `level` takes many rounds per step (`kept_up`).
    bool past_overload(std::size_t level) const;
    bool overload_level_known() const { return overloaded_at_ <= kTop; }
    // Answers per second over a round of answers, with the transfers under way on average.
    struct Throughput {
        double under_way = 0;
        double per_second = 0;
    };
    // Adds the transfers under way since the last change, up to `at`, to the round.
    void add_under_way(Clock::time_point at);
    void count_answer(Clock::time_point at);
    // The least time a round of answers lasts.
    Duration least_round_time() const;
    void judge(Throughput round);
    // The highest the limit goes while held: a step above the reference.
    std::size_t held_top() const;
    // Cuts the limit; `towards` is the level the server was last seen to serve well.
    void cut(std::size_t towards);

    std::size_t window_ = kStart;
    // The window at the last cut for a dropped connection: each step past it risks another drop,
    // and a second of the kernel's retry. A cut for fewer answers per second risks only a round.
    std::size_t overloaded_at_ = kTop + 1;
    std::size_t repeated_overloads_ = 0; // such cuts in a row at that level or below
    bool probing_ = true;                // no overload seen yet: grow by doubling
    bool closing_ = false;
    bool multiplexing_ = false;
    bool dropped_connection_ = false; // a connection to it was dropped, refused or reset
    std::size_t kept_up_ = 0;         // transfers that kept up since the window last grew
    Duration quickest_answer_ = Duration::max();
    Duration quickest_connect_ = Duration::max();
    double waiting_ = 0;             // transfers waiting at a closing server, smoothed
    std::size_t long_queue_for_ = 0; // answers in a row that found a long queue there
    std::uint64_t epoch_ = 0;
    bool counting_ = false; // a transfer was under way: the rounds have begun
    std::size_t under_way_ = 0;
    Clock::time_point under_way_since_{};
    Clock::time_point round_start_{}; // the first transfer started, or the last round's end
    bool round_had_lull_ = false; // less than half the limit was in use for a while in the round
    std::size_t round_answers_ = 0;
    double round_transfer_seconds_ = 0; // the transfers under way over the round's time
    std::optional<Throughput> reference_;
    bool held_ = false;
    bool remeasuring_ = false; // held at the reference's level until a round there measures it again
    int held_rounds_ = 0;
    int falling_rounds_ = 0;
};

} // namespace platform::http::detail
