#include "platform/http/origin_limit.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform::http::detail {

namespace {

// Rounds of kept-up transfers one step of growth takes past three quarters of the level at which
// the server was last overloaded, doubled for each overload met again at that level or below: each
// such step risks another overload, which holds the requests that meet it for a second of the
// kernel's retry, far longer than the rounds it could save.
constexpr std::size_t kRoundsPerStepPastOverload = 128;
constexpr std::size_t kMostRepeatsCounted = 4;
// A round of answers is at least this many, and lasts at least the quickest answer: fewer, or a
// shorter time, measure the client's turns rather than the server.
constexpr std::size_t kLeastRoundAnswers = 4;
// The quickest answers' times a round lasts at least at a server that closes its connections.
constexpr int kClosingRoundAnswerTimes = 4;
// A round is judged against the reference once this many times as many transfers were under way;
// below that the difference is lost in the noise of a round.
constexpr double kClearlyMore = 1.5;
// Of the rise in answers per second that a rise in transfers under way would bring if the server
// kept up with all of them, the share that shows it still keeps up.
constexpr double kLeastGain = 1.0 / 3;
// Answers per second below this share of the reference's, with more under way, show overload.
constexpr double kFallen = 0.6;
constexpr int kFallenRoundsToCut = 2;
// Rounds held above the reference before the limit goes back to its level to measure it afresh.
constexpr int kHeldRoundsBeforeRetry = 4;
// Transfers waiting at a closing server (`OriginLimit::waiting`) that hold its growth, and that
// take its limit down once a round of answers found them: Python's `http.server` queues five
// connections and drops the ones past them.
constexpr double kWaitingHolds = 1.0;
constexpr double kWaitingTooMany = 2.0;
// How far below the level where a short queue overflowed the limit grows back quickly: an eighth
// of that level, and at least this.
constexpr std::size_t kLeastShortQueueMargin = 2;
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

void OriginLimit::kept_up(bool while_busy, std::optional<Duration> first_byte, std::size_t under_way,
                          Clock::time_point at) {
    if (first_byte) {
        quickest_answer_ = std::min(quickest_answer_, *first_byte);
        if (short_queue()) note_waiting(*first_byte, under_way);
    }
    count_answer(at);
    if (short_queue() && waiting_ >= kWaitingTooMany) {
        kept_up_ = 0;
        if (++long_queue_for_ < window_) return;
        long_queue_for_ = 0;
        window_ = std::max<std::size_t>(1, window_ - 1);
        return;
    }
    long_queue_for_ = 0;
    if (short_queue() && waiting_ >= kWaitingHolds) {
        kept_up_ = 0; // the growth needs answers without a queue in a row
        return;
    }
    if (!while_busy || held() || remeasuring_) return;
    // One per transfer doubles it each round; after that two per round.
    std::size_t needed = probing_ ? 1 : std::max<std::size_t>(1, window_ / 2);
    if (overload_level_known() && past_overload(window_ + 1))
        needed *= kRoundsPerStepPastOverload << repeated_overloads_;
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

// A short queue's waiting count holds the growth before it overflows again, up to a little below
// the level where it did: it overflows again near there as its server's pace varies, and each
// overflow drops a burst of connections. Elsewhere nothing does, past three quarters of the level
// of the last overload.
bool OriginLimit::past_overload(std::size_t level) const {
    if (short_queue()) return level + std::max(kLeastShortQueueMargin, overloaded_at_ / 8) > overloaded_at_;
    return 4 * level > 3 * overloaded_at_;
}

bool OriginLimit::held() const { return held_ && !short_queue() && window_ >= held_top(); }

std::size_t OriginLimit::held_top() const {
    return static_cast<std::size_t>(std::ceil(kClearlyMore * reference_->under_way)) + 1;
}

void OriginLimit::under_way(std::size_t count, Clock::time_point at) {
    if (!std::exchange(counting_, true))
        round_start_ = at;
    else
        add_under_way(at);
    under_way_ = count;
    under_way_since_ = at;
}

void OriginLimit::add_under_way(Clock::time_point at) {
    if (at <= under_way_since_) return;
    if (!busy(under_way_)) round_had_lull_ = true;
    round_transfer_seconds_ +=
        static_cast<double>(under_way_) * std::chrono::duration<double>(at - under_way_since_).count();
    under_way_since_ = at;
}

// The round's transfers under way are averaged over its time: a pause in which the client asked
// for nothing lowers them as it lowers the answers per second.
void OriginLimit::count_answer(Clock::time_point at) {
    ++round_answers_;
    const auto elapsed = at - round_start_;
    if (round_answers_ < std::max(kLeastRoundAnswers, window_ / 2) || elapsed <= Duration::zero() ||
        (quickest_answer_ != Duration::max() && elapsed < least_round_time()))
        return;
    add_under_way(at);
    const double seconds = std::chrono::duration<double>(elapsed).count();
    // Once a closing server has overflowed, the count of those waiting there tells more.
    if (!short_queue() && !std::exchange(round_had_lull_, false))
        judge({round_transfer_seconds_ / seconds, static_cast<double>(round_answers_) / seconds});
    round_start_ = at;
    round_answers_ = 0;
    round_transfer_seconds_ = 0;
}

// A server that closes its connections accepts each before it answers, and its answers come in
// bursts as its accept loop takes turns with the threads serving them: over a round of one answer's
// time its answers per second swing to twice as many and back, and only several such times measure
// its pace.
OriginLimit::Duration OriginLimit::least_round_time() const {
    return closing_ ? kClosingRoundAnswerTimes * quickest_answer_ : quickest_answer_;
}

void OriginLimit::judge(Throughput round) {
    if (round.under_way < static_cast<double>(kStart)) return; // too few under way to tell the server's pace
    if (!reference_ || remeasuring_ || (!held_ && round.under_way * kClearlyMore < reference_->under_way)) {
        reference_ = round;
        held_ = remeasuring_ = false;
        return;
    }
    const Throughput reference = *reference_;
    const double more = round.under_way / reference.under_way;
    if (more < kClearlyMore) return;
    if ((round.per_second / reference.per_second - 1) / (more - 1) >= kLeastGain) {
        reference_ = round;
        held_ = false;
        held_rounds_ = 0;
        falling_rounds_ = 0;
        return;
    }
    held_ = true;
    window_ = std::min(window_, held_top());
    falling_rounds_ = round.per_second < kFallen * reference.per_second ? falling_rounds_ + 1 : 0;
    if (falling_rounds_ >= kFallenRoundsToCut) {
        falling_rounds_ = 0;
        cut(static_cast<std::size_t>(std::ceil(reference.under_way)));
    } else if (++held_rounds_ >= kHeldRoundsBeforeRetry) {
        // The reference may stem from a moment the server was quicker than it is now: back at its
        // level, a fresh round there is the reference the next step is judged against.
        window_ = std::min(window_, std::max(kStart, static_cast<std::size_t>(std::ceil(reference.under_way))));
        remeasuring_ = true;
        held_rounds_ = 0;
    }
}

void OriginLimit::overloaded(std::uint64_t started_in) {
    dropped_connection_ = true;
    if (started_in != epoch_) return;
    repeated_overloads_ = window_ <= overloaded_at_ ? std::min(repeated_overloads_ + 1, kMostRepeatsCounted) : 0;
    overloaded_at_ = window_;
    cut(window_ / 2);
}

void OriginLimit::cut(std::size_t towards) {
    window_ = std::clamp<std::size_t>(towards, 1, window_);
    probing_ = false;
    kept_up_ = 0;
    waiting_ = 0;
    long_queue_for_ = 0;
    ++epoch_;
}

void OriginLimit::connected(Duration connect) { quickest_connect_ = std::min(quickest_connect_, connect); }

OriginLimit::Duration OriginLimit::connect_overdue_after() const {
    if (!closing_ || quickest_connect_ == Duration::max()) return Duration::max();
    return std::max<Duration>(kLeastOverdueConnect, kOverdueConnectFactor * quickest_connect_);
}

std::size_t OriginLimit::top() const {
    if (multiplexing_) return kStreamsPerConnection - kWantedStreams;
    return closing_ ? kClosingTop : kTop;
}

void OriginLimit::multiplexes() {
    multiplexing_ = true;
    window_ = std::min(window_, top());
}

// Each new connection waits in the server's accept queue, often a short one: no doubling.
void OriginLimit::closes_connections() {
    probing_ = false;
    closing_ = true;
    window_ = std::min(window_, kClosingTop);
}

} // namespace platform::http::detail
