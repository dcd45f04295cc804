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

} // namespace

OriginLimit::Duration OriginLimit::open_interval() const {
    if (!closing_ || quickest_answer_ == Duration::max()) return Duration::zero();
    return quickest_answer_ / static_cast<Duration::rep>(2 * window_);
}

void OriginLimit::kept_up(bool while_busy, std::optional<Duration> first_byte) {
    if (first_byte) quickest_answer_ = std::min(quickest_answer_, *first_byte);
    if (first_byte && *first_byte > 2 * quickest_answer_ + kJitter) {
        kept_up_ = 0; // the growth needs answers without a queue in a row
        return;
    }
    if (!while_busy) return;
    // One per transfer doubles it each round; after that two per round.
    std::size_t needed = probing_ ? 1 : std::max<std::size_t>(1, window_ / 2);
    if (epoch_ > 0 && 4 * (window_ + 1) > 3 * overloaded_at_) needed *= kRoundsPerStepPastOverload << repeated_overloads_;
    if (++kept_up_ < needed) return;
    kept_up_ = 0;
    window_ = std::min(window_ + 1, kTop);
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

// Each new connection waits in the server's accept queue, often a short one: no doubling.
void OriginLimit::closes_connections() {
    probing_ = false;
    closing_ = true;
}

} // namespace platform::http::detail
