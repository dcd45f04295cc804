#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::http::detail {

// How many transfers to one origin may be under way at once, learnt from how the server copes:
// the limit starts low, doubles each round while the server keeps up, and halves on a sign of
// overload (a connection the kernel had to retry, a connection refused or reset while others were
// open). Signs from transfers started before the last cut belong to the overload already answered
// and cut nothing more. After a cut the limit grows back by two per round up to three quarters
// of the level where the server was overloaded, and past that only after many rounds (more after
// each overload met there again), so that a server which kept up for a moment is not given its
// top again at once. It never falls below one nor grows past its top.
class OriginLimit {
public:
    static constexpr std::size_t kStart = 4;
    static constexpr std::size_t kTop = 64;
    // A server that closes every connection pays an accept for each request: it gets a lower top.
    static constexpr std::size_t kClosingTop = 32;

    std::size_t limit() const { return window_; }
    // Counts the cuts; a transfer notes it when it starts.
    std::uint64_t epoch() const { return epoch_; }

    // A transfer ended without a sign of overload. Only one that started while the origin used
    // its whole limit shows that the server keeps up with that many.
    void kept_up(bool started_at_limit);
    // A transfer started in `started_in` showed a sign of overload.
    void overloaded(std::uint64_t started_in);
    // The server closes its connections (HTTP/1.0, `Connection: close`): a lower top, and
    // growth by two per round from the start.
    void closes_connections();

private:
    std::size_t window_ = kStart;
    std::size_t top_ = kTop;
    std::size_t overloaded_at_ = kTop + 1; // the window at the last cut
    std::size_t repeated_overloads_ = 0;    // cuts in a row at that level or below
    bool probing_ = true;                   // no overload seen yet: grow by doubling
    std::size_t kept_up_ = 0;               // transfers that kept up since the window last grew
    std::uint64_t epoch_ = 0;
};

} // namespace platform::http::detail
