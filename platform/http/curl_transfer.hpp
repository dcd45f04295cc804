#pragma once

#include "platform/http/body_stream.hpp"
#include "platform/http/client.hpp"
#include "platform/http/transfer_pool.hpp"

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::http::detail {

// One exchange with libcurl, driven step by step from the calling thread through its pool
// (which moves the pool's other transfers on meanwhile): first until the head
// of the final response is in, then one body chunk per request for more. At most one chunk
// waits here; the transfer is paused meanwhile, so the server is read only as fast as the
// caller consumes. Dropping it mid-body abandons the transfer. A caller that takes the whole
// body at once hands every chunk to a consumer as it arrives instead.
class CurlTransfer final : public BodyStream {
public:
    // Receives a body chunk as it arrives; returning false stops the transfer.
    using Consumer = std::function<bool(std::string_view chunk)>;

    // How a transfer is made: the client's settings and shared handles, whether libcurl follows
    // redirects itself, and whether it starts ahead of need (it then waits in the pool's queue
    // until the pool has room or it is waited for).
    struct Setup {
        const ClientSettings& settings;
        CURLSH* share;
        bool follow;
        bool ahead = false;
    };

    static std::expected<std::unique_ptr<CurlTransfer>, HttpError> start(const Request& request, const Setup& setup,
                                                                         std::shared_ptr<TransferPool> pool);
    ~CurlTransfer() override;
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Runs until the final response's status and headers have arrived; gives them with the
    // final URL, and without a body.
    std::expected<Response, HttpError> receive_head();
    // Where a redirect that was not followed points (empty when none).
    std::string redirect_url() const;
    std::optional<std::uint64_t> content_length() const;

    std::expected<std::optional<std::string>, HttpError> next_chunk() override;

    // From now on every chunk goes to `consumer` instead of being held.
    void consume_with(Consumer consumer) { consumer_ = std::move(consumer); }
    // Runs the transfer to its end, the chunk already held first; without a consumer the rest of
    // the body is dropped.
    std::expected<void, HttpError> finish();
    // The status of the final response once its head is in (a redirect's when libcurl does not
    // follow it), without driving anything.
    std::optional<int> head_status() const;
    // Whether the transfer has ended, its whole answer (or its failure) in.
    bool ended() const { return finished_; }

private:
    friend class TransferPool;
    struct Handles;
    CurlTransfer(const Request& request, bool follow, std::shared_ptr<TransferPool> pool);

    static size_t on_header(char* data, size_t size, size_t count, void* user);
    static size_t on_body(char* data, size_t size, size_t count, void* user);
    static int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t upload_total, curl_off_t sent);
    // Just before the request goes out, on a connection made or reused. libcurl sends a GET again by
    // itself when a reused connection broke before any answer, on the next connection it finds:
    // often another kept one that the server is about to close as well, and after five of those
    // the transfer fails. Such a resend on a reused connection is stopped here, before it goes
    // out, for the pool to send the request once more on a new connection (`send_again`).
    static int on_send(void* user, char*, char*, int, int);
    // Drives the pool until `ready` holds or the transfer has ended.
    std::expected<void, HttpError> drive(const std::function<bool()>& ready);
    // How long the transfer may still stay silent, counted from its last activity or from
    // `waiting_since`, whichever is later.
    std::chrono::milliseconds idle_time_left(std::chrono::steady_clock::time_point waiting_since) const;
    // Counts body bytes received or sent towards the rate of the current measuring period.
    void note_activity(std::uint64_t bytes);
    // The final head is in: the body's first measuring period starts now, without the head's bytes.
    void note_head_arrived();
    // Whether the request is sent and its answer's head not yet in: the head's clock runs.
    bool awaiting_head() const { return !head_ready_ && !sending_; }
    // Adds time in which the transfer was waited for and not paused to the head's clock while
    // the head is awaited, else to the current measuring period.
    void count_waited(std::chrono::steady_clock::duration waited);
    // True when the transfer fell below the floor: its head is later than the head time, or a
    // measuring period is over and too few bytes moved in it. A period passed at the rate starts
    // the next one.
    bool too_slow();
    // Waited time still missing before the head is late or the current measuring period ends.
    std::chrono::milliseconds rate_period_left() const {
        if (awaiting_head() && head_timeout_.count() != 0)
            return std::chrono::ceil<std::chrono::milliseconds>(head_timeout_ - head_waited_);
        return std::chrono::ceil<std::chrono::milliseconds>(min_rate_period_ - rate_waited_);
    }
    CURL* easy() const;
    // Whether the time-outs leave time `elapsed` after the transfer started.
    bool has_time_left(std::chrono::steady_clock::duration elapsed) const;
    // Before the transfer starts again on a fresh connection, `elapsed` after it first started:
    // its time-outs still count from that first start.
    void keep_time_outs_from_start(std::chrono::steady_clock::duration elapsed);
    // Whether the transfer, ended by libcurl with `result`, ended for the pool to send it again
    // rather than for its caller: libcurl's resend was stopped (`on_send`), or a request that
    // does not change the server, not sent again yet, rode a connection made before it and was
    // dropped there before any answer (`dropped_unanswered`).
    bool awaits_sending_again(CURLcode result) const;
    // Over HTTP/2 a server's GOAWAY refuses the streams past the last one it will answer, unread;
    // libcurl sends those again itself, but on whatever connection it finds, where the stream is
    // as likely refused again, and gives up after five tries. A connection that breaks under a
    // stream, or a stream the server resets, drops it likewise.
    bool dropped_unanswered(CURLcode result) const;
    // Readies the stopped transfer to go out once more, `elapsed` after it first started: on a new
    // connection, where it is the first request and so one the server answers, its total
    // time-out still counted from that first start.
    void send_again(std::chrono::steady_clock::duration elapsed);
    // Why the pool ended a transfer that libcurl had not ended.
    enum class Stall { None, Idle, Slow };
    void end_stalled(Stall stall);
    void end_with(CURLcode result);
    HttpError failure() const;
    HttpError failure_of(HttpError::Kind kind, std::string cause) const;
    std::string host() const;
    // Whether the request's head and all of its body went out.
    bool sent_whole() const;

    std::shared_ptr<TransferPool> pool_;
    std::unique_ptr<Handles> handles_;
    std::string url_;
    bool follow_;
    char error_buffer_[CURL_ERROR_SIZE] = {};
    Headers headers_;
    bool head_ready_ = false;
    std::string pending_;
    bool paused_ = false;
    Consumer consumer_;
    bool finished_ = false;
    // libcurl itself ended the transfer (not the pool, for a stall): its handle may serve again.
    bool ended_by_libcurl_ = false;
    CURLcode result_ = CURLE_OK;
    bool ahead_ = false;
    // A POST, PUT or DELETE: sent on a connection of its own, never sent twice.
    bool changes_server_ = false;
    // What `on_send` knows of the sends of the request: how many went out, the answer's head bytes
    // received before the first, the connections made before the last, and whether a resend was
    // stopped or the pool sent the request once more already.
    int sends_ = 0;
    long head_bytes_at_first_send_ = 0;
    long connects_at_last_send_ = 0;
    bool resend_stopped_ = false;
    bool sent_again_ = false;
    bool in_pool_ = false;
    std::optional<std::chrono::milliseconds> timeout_;
    std::chrono::milliseconds connect_timeout_{};
    std::chrono::milliseconds idle_timeout_{};
    std::chrono::steady_clock::time_point last_activity_{};
    curl_off_t sent_ = 0;
    // Set while the request's own body is still going out.
    bool sending_ = false;
    std::chrono::milliseconds head_timeout_{};
    std::chrono::steady_clock::duration head_waited_{};
    bool head_late_ = false;
    std::uint64_t min_bytes_per_second_ = 0;
    std::chrono::milliseconds min_rate_period_{};
    std::chrono::steady_clock::duration rate_waited_{};
    std::uint64_t rate_bytes_ = 0;
    Stall stall_ = Stall::None;
};

} // namespace platform::http::detail
