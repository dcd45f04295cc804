#include "platform/http/origin_limit.hpp"

#include <algorithm>

namespace platform::http::detail {

namespace {

// Rounds of kept-up transfers one step of growth takes past three quarters of the level at which
// the server was last overloaded, doubled for each overload met again at that level or below: each
// such step risks another overload, which holds the requests that meet it for a second of the
// kernel's retry, far longer than the rounds it could save.
constexpr std::size_t kRoundsPerStepPastOverload = 128;
constexpr std::size_t kMostRepeatsCounted = 4;
// Answers vary by about this much on a server without a queue (scheduling, the client's own turns).
constexpr std::chrono::milliseconds kJitter{1};
// Transfers waiting at a closing server (`OriginLimit::waiting`) that hold its growth, and that
// take its limit down once a round of answers found them: Python's `http.server` queues five
// connections and drops the ones past them.
constexpr double kWaitingHolds = 1.0;
constexpr double kWaitingTooMany = 2.0;
// A connection still unanswered after this long, and after this many times the quickest one,
// waits for the kernel's retry: a server that accepts it answers within a round trip.
constexpr std::chrono::milliseconds kLeastOverdueConnect{30};
constexpr int kOverdueConnectFactor = 4;
// The weight of one answer in the smoothed count: answers vary a lot one by one.
constexpr double kWaitingWeight = 1.0 / 8;

} // namespace

OriginLimit::Duration OriginLimit::open_interval() const {
    if (!closing_ || quickest_answer_ == Duration::max()) return Duration::zero();
    return quickest_answer_ / static_cast<Duration::rep>(2 * window_);
}

void OriginLimit::kept_up(bool while_busy, std::optional<Duration> first_byte, std::size_t under_way) {
    if (first_byte) {
        quickest_answer_ = std::min(quickest_answer_, *first_byte);
        if (short_queue()) note_waiting(*first_byte, under_way);
    }
    if (short_queue() && waiting_ >= kWaitingTooMany) {
        kept_up_ = 0;
        if (++long_queue_for_ < window_) return;
        long_queue_for_ = 0;
        window_ = std::max<std::size_t>(1, window_ - 1);
        return;
    }
    long_queue_for_ = 0;
    if ((first_byte && *first_byte > 2 * quickest_answer_ + kJitter) || (short_queue() && waiting_ >= kWaitingHolds)) {
        kept_up_ = 0; // the growth needs answers without a queue in a row
        return;
    }
    if (!while_busy) return;
    // One per transfer doubles it each round; after that two per round.
    std::size_t needed = probing_ ? 1 : std::max<std::size_t>(1, window_ / 2);
    if (epoch_ > 0 && 4 * (window_ + 1) > 3 * overloaded_at_) needed *= kRoundsPerStepPastOverload << repeated_overloads_;
    if (++kept_up_ < needed) return;
    kept_up_ = 0;
    window_ = std::min(window_ + 1, top());
}

void OriginLimit::note_waiting(Duration first_byte, std::size_t under_way) {
    if (first_byte <= Duration::zero()) return;
    const double beyond_quickest =
        static_cast<double>((first_byte - quickest_answer_).count()) / static_cast<double>(first_byte.count());
    waiting_ += kWaitingWeight * (static_cast<double>(under_way) * beyond_quickest - waiting_);
}

void OriginLimit::overloaded(std::uint64_t started_in) {
    if (started_in != epoch_) return;
    repeated_overloads_ = window_ <= overloaded_at_ ? std::min(repeated_overloads_ + 1, kMostRepeatsCounted) : 0;
    overloaded_at_ = window_;
    window_ = std::max<std::size_t>(1, window_ / 2);
    probing_ = false;
    kept_up_ = 0;
    ++epoch_;
}

void OriginLimit::connected(Duration connect) { quickest_connect_ = std::min(quickest_connect_, connect); }

OriginLimit::Duration OriginLimit::connect_overdue_after() const {
    if (!closing_ || quickest_connect_ == Duration::max()) return Duration::max();
    return std::max<Duration>(kLeastOverdueConnect, kOverdueConnectFactor * quickest_connect_);
}

// Each new connection waits in the server's accept queue, often a short one: no doubling.
void OriginLimit::closes_connections() {
    probing_ = false;
    closing_ = true;
    window_ = std::min(window_, kClosingTop);
}

} // namespace platform::http::detail
