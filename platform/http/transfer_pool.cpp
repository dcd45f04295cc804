#include "platform/http/transfer_pool.hpp"

#include "platform/fs/open_files_room.hpp"
#include "platform/http/curl_transfer.hpp"
#include "platform/http/transfer_outcome.hpp"
#include "platform/interrupt/interrupt_flag.hpp"
#include "platform/interrupt/interrupt_wake.hpp"

#include <algorithm>
#include <utility>

namespace platform::http::detail {

namespace {

// Connections kept open for reuse after their transfers ended, at least: past that, as many as
// the origins' limits may use at once (`TransferPool::keep_connections`).
constexpr std::size_t kKeptConnections = 32;
// The transfers ahead (a socket each, and a file for a spooled answer) and the connections kept
// take at most this share of the descriptors the process may still open: under a low limit of open
// files the requests then run fewer at a time, and never fail for want of one.
constexpr std::size_t kPoolShareOfOpenFiles = 6;

std::size_t pool_descriptors_within_room() {
    return std::max<std::size_t>(1, platform::fs::open_files_room() / kPoolShareOfOpenFiles);
}
// The longest wait for news before the idle times are looked at again.
constexpr std::chrono::milliseconds kLongestPoll{1000};
// Paced connections that may open together after a pause.
constexpr long kCatchUpOpens = OriginLimit::kStart - 1;
// A connection request the server's full accept queue dropped is sent again by the kernel only a
// second later; one sent afresh at once meets the room the server made meanwhile. A few such
// attempts per transfer at most: past them the kernel's own resend is left to run.
constexpr int kMostFreshConnects = 3;

// Over HTTP/2 a transfer past the streams one connection carries would open another connection
// (libcurl does not wait for one being made): a wanted one waits for a stream instead, soon free
// where so many are under way.
bool streams_full(const OriginState& origin) {
    return origin.limit.multiplexing() && origin.running >= OriginLimit::kStreamsPerConnection;
}

HttpError multi_failure(const std::string& url, CURLMcode code) {
    return HttpError(HttpError::Kind::Request, url, curl_multi_strerror(code));
}

// Waits for news on the pool's transfers, or for Ctrl-C or the call's own stop, at most `wait`.
CURLMcode poll_transfers(CURLM* multi, std::chrono::milliseconds wait) {
    const int stop_fd = platform::interrupt::stop_wake_fd();
    curl_waitfd extra{stop_fd, CURL_WAIT_POLLIN, 0};
    const bool watched = stop_fd >= 0;
    return curl_multi_poll(multi, watched ? &extra : nullptr, watched ? 1U : 0U, static_cast<int>(wait.count()),
                           nullptr);
}

// Neither a connection made nor the request begun on one: nothing of it can have reached the
// server.
bool nothing_sent(CURL* easy) {
    curl_off_t connected = 0;
    curl_off_t pretransfer = 0;
    curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected);
    curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    return connected == 0 && pretransfer == 0;
}

} // namespace

std::expected<std::shared_ptr<TransferPool>, HttpError> TransferPool::create(std::size_t max_running_ahead) {
    CURLM* multi = curl_multi_init();
    if (multi == nullptr) return std::unexpected(HttpError(HttpError::Kind::Build, "", "out of memory"));
    const std::size_t most_open = pool_descriptors_within_room();
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, static_cast<long>(std::min(kKeptConnections, most_open)));
    curl_multi_setopt(multi, CURLMOPT_MAX_CONCURRENT_STREAMS, static_cast<long>(OriginLimit::kStreamsPerConnection));
    return std::shared_ptr<TransferPool>(
        new TransferPool(multi, std::min(max_running_ahead, most_open), most_open));
}

TransferPool::~TransferPool() { curl_multi_cleanup(multi_); }

TransferPool::Slot TransferPool::slot_for(CurlTransfer& transfer) {
    return Slot{&transfer, origins_.of(transfer.url_)};
}

std::expected<void, HttpError> TransferPool::add(CurlTransfer& transfer) {
    Slot slot = slot_for(transfer);
    if (!has_room(*slot.origin, true, Clock::now())) {
        wanted_.push_back(std::move(slot));
        return {};
    }
    ++turn_;
    return begin(std::move(slot));
}

void TransferPool::queue(CurlTransfer& transfer) { queued_.push_back(slot_for(transfer)); }

// Its clocks start now: time spent waiting for room is nobody's silence.
std::expected<void, HttpError> TransferPool::begin(Slot slot) {
    CurlTransfer& transfer = *slot.transfer;
    if (const CURLMcode code = curl_multi_add_handle(multi_, transfer.easy()); code != CURLM_OK)
        return std::unexpected(HttpError(HttpError::Kind::Build, transfer.url_, "could not start the transfer"));
    transfer.in_pool_ = true;
    const auto now = Clock::now();
    transfer.last_activity_ = now;
    OriginState& origin = *slot.origin;
    slot.epoch = origin.limit.epoch();
    slot.turn = turn_;
    slot.started_at = now;
    slot.connecting_since = now;
    slot.wanted = !transfer.ahead_;
    if (slot.wanted) ++origin.running_wanted;
    slot.started_busy = origin.limit.busy(++origin.running);
    origin.limit.under_way(origin.running, now);
    // The pool is driven in turns of a millisecond at best: an origin held back no longer than
    // the few connections it is first given at once may catch up within one turn.
    const auto interval = origin.limit.open_interval();
    origin.next_open = std::max(origin.next_open, now - kCatchUpOpens * interval) + interval;
    running_.push_back(std::move(slot));
    if (transfer.ahead_) ++running_ahead_;
    keep_connections();
    return {};
}

// A transfer ahead never takes an origin's only place: a server held to one at a time then
// serves exactly the requests a client without look-ahead would send, in their order.
bool TransferPool::has_room(const OriginState& origin, bool wanted, Clock::time_point now) const {
    const std::size_t limit = origin.limit.limit();
    if (!wanted) return limit > 1 && origin.running < limit && origin.next_open <= now;
    if (origin.running_wanted < limit && !streams_full(origin)) return true;
    return std::ranges::none_of(
        running_, [&origin](const Slot& slot) { return slot.origin.get() == &origin && !slot.transfer->paused_; });
}

void TransferPool::remove(CurlTransfer& transfer) {
    for (std::deque<Slot>* waiting : {&wanted_, &queued_}) {
        if (const auto found = std::ranges::find(*waiting, &transfer, &Slot::transfer); found != waiting->end()) {
            waiting->erase(found);
            return;
        }
    }
    if (const auto running = std::ranges::find(running_, &transfer, &Slot::transfer); running != running_.end()) {
        OriginState& origin = *running->origin;
        origin.limit.under_way(--origin.running, Clock::now());
        if (running->wanted) --origin.running_wanted;
        running_.erase(running);
    }
    if (!transfer.in_pool_) return;
    curl_multi_remove_handle(multi_, transfer.easy());
    transfer.in_pool_ = false;
    if (std::exchange(transfer.ahead_, false)) --running_ahead_;
}

void TransferPool::claim(CurlTransfer& transfer) {
    if (!transfer.in_pool_ || !std::exchange(transfer.ahead_, false)) return;
    --running_ahead_;
    if (const auto running = std::ranges::find(running_, &transfer, &Slot::transfer); running != running_.end())
        count_as_wanted(*running);
}

void TransferPool::count_as_wanted(Slot& running) {
    if (std::exchange(running.wanted, true)) return;
    ++running.origin->running_wanted;
}

void TransferPool::resume(CurlTransfer& transfer) {
    transfer.paused_ = false;
    performing_ = true;
    curl_easy_pause(transfer.easy(), CURLPAUSE_CONT);
    performing_ = false;
}

// Wanted transfers first, then those ahead, each as its origin has room. A transfer that could
// not be added ends with that failure, met when it is waited for.
std::size_t TransferPool::start_queued() {
    std::size_t started = 0;
    ++turn_;
    const auto now = Clock::now();
    next_paced_start_ = Clock::time_point::max();
    const auto start_from = [this, &started, now](std::deque<Slot>& waiting, bool wanted) {
        for (auto next = waiting.begin(); next != waiting.end();) {
            if (!wanted && running_ahead_ >= max_running_ahead_) return;
            if (!has_room(*next->origin, wanted, now)) {
                if (!wanted && has_room(*next->origin, false, next->origin->next_open))
                    next_paced_start_ = std::min(next_paced_start_, next->origin->next_open);
                ++next;
                continue;
            }
            Slot slot = std::move(*next);
            next = waiting.erase(next);
            CurlTransfer& transfer = *slot.transfer;
            if (!begin(std::move(slot)))
                transfer.end_with(CURLE_OUT_OF_MEMORY);
            else
                ++started;
        }
    };
    start_from(wanted_, true);
    start_from(queued_, false);
    return started;
}

void TransferPool::take_finished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        void* owner = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
        auto* transfer = static_cast<CurlTransfer*>(owner);
        const auto running = std::ranges::find(running_, transfer, &Slot::transfer);
        if (running != running_.end() && transfer->awaits_sending_again(message->data.result)) {
            send_again(*running);
            continue;
        }
        transfer->end_with(message->data.result);
        transfer->ended_by_libcurl_ = true;
        if (running != running_.end()) settle(running, message->data.result);
    }
}

// Nothing of the dropped request tells of the server's load: a server that ends its kept
// connections is not overloaded for that. The transfer keeps its place and its start.
void TransferPool::send_again(Slot& slot) {
    CurlTransfer& transfer = *slot.transfer;
    const auto now = Clock::now();
    curl_multi_remove_handle(multi_, transfer.easy());
    transfer.send_again(now - slot.started_at);
    if (curl_multi_add_handle(multi_, transfer.easy()) != CURLM_OK) {
        remove(transfer);
        transfer.end_with(CURLE_OUT_OF_MEMORY);
        return;
    }
    slot.connecting_since = now;
}

void TransferPool::settle(std::vector<Slot>::iterator running, CURLcode result) {
    const auto now = Clock::now();
    OriginState& origin = *running->origin;
    const CurlTransfer& transfer = *running->transfer;
    const TransferOutcome outcome = outcome_of(transfer.easy(), transfer.headers_, result, origin.running > 1);
    // Known first: they decide how the limit grows.
    if (outcome.multiplexed) origin.limit.multiplexes();
    if (outcome.closes_connections) origin.limit.closes_connections();
    if (outcome.connected_after) origin.limit.connected(*outcome.connected_after);
    if (outcome.overload_sign) {
        origin.limit.overloaded(running->epoch);
    } else if (result == CURLE_OK) {
        const bool older_unanswered = std::ranges::any_of(running_, [&running](const Slot& other) {
            return other.origin == running->origin && other.turn <= running->turn &&
                   other.transfer != running->transfer && nothing_sent(other.transfer->easy());
        });
        origin.limit.kept_up(running->started_busy && !older_unanswered, outcome.first_byte_after, origin.running, now);
    }
    origin.limit.under_way(--origin.running, now);
    if (running->wanted) --origin.running_wanted;
    running_.erase(running);
    keep_connections();
}

// libcurl closes a connection that ends its transfer while the cache holds more than it may keep,
// in use or not: below what the limits let run at once, every connection past it would be closed
// as it went idle and opened again for the next burst (over HTTPS a handshake, at a
// thread-per-connection server a new thread each).
void TransferPool::keep_connections() {
    const std::size_t keep = std::min(std::max(kKeptConnections, origins_.connections_in_reach()), most_kept_);
    if (keep <= kept_connections_) return;
    kept_connections_ = keep;
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, static_cast<long>(keep));
}

void TransferPool::notice_overdue_connects() {
    const auto now = Clock::now();
    for (std::size_t i = 0; i < running_.size();) {
        Slot& slot = running_[i];
        // Once its fresh attempts are spent, its overload was told and the kernel's resend runs.
        if (slot.fresh_connects >= kMostFreshConnects || now - slot.connecting_since <= overdue_after(slot) ||
            !nothing_sent(slot.transfer->easy())) {
            ++i;
            continue;
        }
        if (!std::exchange(slot.overdue, true)) slot.origin->limit.overloaded(slot.epoch);
        if (connect_afresh(slot, now)) ++i;
    }
}

// Each fresh attempt waits twice as long as the one before: a queue that stays full for a while
// is not met again and again at once.
TransferPool::Clock::duration TransferPool::overdue_after(const Slot& slot) {
    const auto after = slot.origin->limit.connect_overdue_after();
    if (after == Clock::duration::max()) return after;
    return after * (1 << slot.fresh_connects);
}

bool TransferPool::connect_afresh(Slot& slot, Clock::time_point now) {
    CurlTransfer& transfer = *slot.transfer;
    // One whose time-outs are nearly through keeps its attempt, to time out as it would have.
    if (!transfer.has_time_left(now - slot.started_at)) {
        slot.fresh_connects = kMostFreshConnects;
        return true;
    }
    curl_multi_remove_handle(multi_, transfer.easy()); // closes the attempt
    transfer.keep_time_outs_from_start(now - slot.started_at);
    if (curl_multi_add_handle(multi_, transfer.easy()) != CURLM_OK) {
        remove(transfer);
        transfer.end_with(CURLE_OUT_OF_MEMORY);
        return false;
    }
    ++slot.fresh_connects;
    slot.connecting_since = now;
    return true;
}

void TransferPool::count_waited(std::chrono::steady_clock::duration waited) {
    for (const Slot& slot : running_)
        if (!slot.transfer->paused_) slot.transfer->count_waited(waited);
}

// A paused transfer waits for its reader, not for the server: neither clock runs for it.
std::chrono::milliseconds TransferPool::expire_stalled(std::chrono::steady_clock::time_point waiting_since) {
    using Stall = CurlTransfer::Stall;
    std::chrono::milliseconds wait = kLongestPoll;
    for (std::size_t i = 0; i < running_.size();) {
        CurlTransfer& transfer = *running_[i].transfer;
        if (transfer.paused_) {
            ++i;
            continue;
        }
        const auto left = transfer.idle_time_left(waiting_since);
        const Stall stall = left.count() <= 0 ? Stall::Idle : transfer.too_slow() ? Stall::Slow : Stall::None;
        if (stall == Stall::None) {
            wait = std::min({wait, left + std::chrono::milliseconds(1),
                             transfer.rate_period_left() + std::chrono::milliseconds(1)});
            ++i;
            continue;
        }
        remove(transfer); // stops it and closes its connection
        transfer.end_stalled(stall);
    }
    return wait;
}

std::chrono::milliseconds TransferPool::until_next_look(std::chrono::milliseconds wait) const {
    const auto now = Clock::now();
    auto next = next_paced_start_;
    for (const Slot& slot : running_) {
        const auto after = overdue_after(slot);
        if (slot.fresh_connects >= kMostFreshConnects || after == Clock::duration::max()) continue;
        // Only a moment still to come: one past was looked at already.
        if (const auto overdue_at = slot.connecting_since + after; overdue_at > now) next = std::min(next, overdue_at);
    }
    if (next == Clock::time_point::max()) return wait;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - now);
    return std::clamp(left, std::chrono::milliseconds(0), wait);
}

std::expected<void, HttpError> TransferPool::perform_once(const CurlTransfer& awaited) {
    int running = 0;
    performing_ = true;
    const CURLMcode performed = curl_multi_perform(multi_, &running);
    performing_ = false;
    if (performed != CURLM_OK) return std::unexpected(multi_failure(awaited.url_, performed));
    take_finished();
    if (on_heads_ && heads_in_ != heads_told_) {
        heads_told_ = heads_in_;
        on_heads_();
    }
    return {};
}

std::expected<void, HttpError> TransferPool::drive(CurlTransfer& awaited, const std::function<bool()>& ready) {
    if (const auto queued = std::ranges::find(queued_, &awaited, &Slot::transfer); queued != queued_.end()) {
        Slot slot = std::move(*queued);
        queued_.erase(queued);
        awaited.ahead_ = false; // needed now: it takes no room of those started ahead
        wanted_.push_back(std::move(slot));
    }
    // An answer already in needs no wait, but the requests queued while the caller read the
    // earlier ones go out now rather than at the next wait.
    if ((ready() || awaited.finished_) && start_queued() > 0) return perform_once(awaited);
    // Time nobody waited (a caller busy between chunks) is not the server's silence.
    const auto waiting_since = std::chrono::steady_clock::now();
    auto last_look = waiting_since;
    while (!ready() && !awaited.finished_) {
        if (platform::interrupt::interrupt_requested())
            return std::unexpected(HttpError(HttpError::Kind::Request, awaited.url_, "interrupted"));
        start_queued();
        if (auto performed = perform_once(awaited); !performed) return performed;
        notice_overdue_connects();
        const auto now = std::chrono::steady_clock::now();
        count_waited(now - last_look);
        last_look = now;
        if (ready() || awaited.finished_) break;
        const auto wait = expire_stalled(waiting_since);
        if (awaited.finished_) break;
        start_queued();
        if (const CURLMcode polled = poll_transfers(multi_, until_next_look(wait)); polled != CURLM_OK)
            return std::unexpected(multi_failure(awaited.url_, polled));
    }
    return {};
}

} // namespace platform::http::detail
