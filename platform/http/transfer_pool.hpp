#pragma once

#include "platform/http/http_error.hpp"

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <vector>

namespace platform::http::detail {

class CurlTransfer;

// The transfers of one client that run together on one thread through one multi handle:
// waiting for one of them moves the others on too, and they share its connections. Transfers
// started ahead of need wait in a queue so that only a few of them are under way or hold an
// answer nobody claimed yet; a transfer that is waited for starts at once. Each transfer fails when
// nothing arrives (nor leaves) for its idle time while the pool is being driven, or when it moves
// too few bytes over its rate period of driven time in which it was not paused.
class TransferPool {
public:
    // At most `max_running_ahead` transfers started ahead of need are under way or unclaimed.
    static std::expected<std::shared_ptr<TransferPool>, HttpError> create(std::size_t max_running_ahead);
    ~TransferPool();
    TransferPool(const TransferPool&) = delete;
    TransferPool& operator=(const TransferPool&) = delete;

    // True while libcurl runs a callback of one of its transfers: the multi handle may then not
    // be driven, so a transfer started there needs a pool of its own.
    bool busy() const { return performing_; }

    std::expected<void, HttpError> add(CurlTransfer& transfer);
    void queue(CurlTransfer& transfer);
    void remove(CurlTransfer& transfer);
    // A transfer started ahead is now wanted: it no longer counts against those ahead.
    void claim(CurlTransfer& transfer);
    // Lets a paused transfer go on; libcurl may hand it held data at once, so this counts as
    // driving the pool.
    void resume(CurlTransfer& transfer);

    // Drives every transfer until `ready` holds or `awaited` has ended.
    std::expected<void, HttpError> drive(CurlTransfer& awaited, const std::function<bool()>& ready);

private:
    TransferPool(CURLM* multi, std::size_t max_running_ahead) : multi_(multi), max_running_ahead_(max_running_ahead) {}

    void start_queued();
    void take_finished();
    // Counts `waited`, time the pool was driven, for every running transfer that is not paused.
    void count_waited(std::chrono::steady_clock::duration waited);
    // Ends the running transfers that were silent for their idle time since `waiting_since`, or
    // too slow over their rate period; gives how long to wait for news before looking again.
    std::chrono::milliseconds expire_stalled(std::chrono::steady_clock::time_point waiting_since);

    CURLM* multi_;
    std::vector<CurlTransfer*> running_;
    std::deque<CurlTransfer*> queued_;
    std::size_t max_running_ahead_;
    std::size_t running_ahead_ = 0;
    bool performing_ = false;
};

} // namespace platform::http::detail
