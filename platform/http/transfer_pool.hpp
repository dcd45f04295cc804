#pragma once

#include "platform/http/http_error.hpp"
#include "platform/http/kept_easy_handles.hpp"
#include "platform/http/origin_limits.hpp"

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

// The transfers of one client that run together on one thread through one multi handle: waiting for
// one of them moves the others on too, and they share its connections. Transfers started ahead of
// need wait in a queue so that only a few of them are under way or hold an answer nobody claimed
// yet; a transfer that is waited for goes before them. Transfers to one origin under way at once
// are also bounded by what that server was seen to cope with (`OriginLimit`). Transfers started
// ahead use only the places a wanted one does not need: they start while all under way to the
// origin stay below its limit (and, for a server whose new connections are paced, once the pace
// allows), whereas a wanted transfer counts only the wanted ones under way, so it never waits
// behind transfers started ahead (but for a stream, below); and one that is wanted starts anyway
// when every transfer to its origin under way is paused for its reader, so that waiting never
// stalls. The limit only changes what runs together: every transfer still ends as it would have.
// Every connection a limit lets run at once is kept when it goes idle, for the next request to
// reuse; over HTTP/2 the transfers share a few connections as streams, and the limit counts the
// streams: while one connection carries all it may, a wanted transfer waits for one of its streams
// rather than open another connection. A connection that the server's full accept queue dropped
// (overdue, nothing of its request sent) is made afresh at once, a few times at most, rather than
// left for the kernel's resend a second later; its request is still sent once, on the connection
// that is made. A GET or HEAD whose reused connection broke before any answer, or whose HTTP/2
// stream the server refused unanswered (a GOAWAY's streams past its last), is sent once more, on a
// new connection rather than another kept or shared one (`send_again`). Each transfer fails when nothing
// arrives (nor leaves) for its idle time while the pool is being driven, or when it moves too few
// bytes over its rate period of driven time in which it was not paused.
class TransferPool {
public:
    // At most `max_running_ahead` transfers started ahead of need are under way or unclaimed, and
    // fewer, with fewer connections kept, where the limit of open files leaves little room.
    static std::expected<std::shared_ptr<TransferPool>, HttpError> create(std::size_t max_running_ahead);
    ~TransferPool();
    TransferPool(const TransferPool&) = delete;
    TransferPool& operator=(const TransferPool&) = delete;

    // True while libcurl runs a callback of one of its transfers: the multi handle may then not
    // be driven, so a transfer started there needs a pool of its own.
    bool busy() const { return performing_; }

    // Starts a transfer that is wanted now, or has it wait for its origin's room.
    std::expected<void, HttpError> add(CurlTransfer& transfer);
    // Has a transfer started ahead of need wait its turn.
    void queue(CurlTransfer& transfer);
    void remove(CurlTransfer& transfer);
    // A transfer started ahead is now wanted: it no longer counts against those ahead.
    void claim(CurlTransfer& transfer);
    // Lets a paused transfer go on; libcurl may hand it held data at once, so this counts as
    // driving the pool.
    void resume(CurlTransfer& transfer);

    // An easy handle for a new transfer, one of an ended transfer when kept; null when none could
    // be made.
    CURL* take_handle() { return handles_.take(); }
    // The handle of a transfer that libcurl ended, out of the multi handle, for a later transfer.
    void give_back_handle(CURL* easy) { handles_.give_back(easy); }

    // Called between turns, never from inside libcurl, after the heads of answers came in: it may
    // start transfers. Only the client that owns the pool sets it, and clears it when it goes.
    void on_heads(std::function<void()> hook) { on_heads_ = std::move(hook); }
    // The final head of a transfer's answer is in.
    void note_head() { ++heads_in_; }

    // Drives every transfer until `ready` holds or `awaited` has ended.
    std::expected<void, HttpError> drive(CurlTransfer& awaited, const std::function<bool()>& ready);

private:
    using Clock = std::chrono::steady_clock;

    // A transfer the pool holds, with what it learns of its origin from it.
    struct Slot {
        CurlTransfer* transfer = nullptr;
        std::shared_ptr<OriginState> origin;
        std::uint64_t epoch = 0;   // the origin limit's epoch when it started
        std::uint64_t turn = 0;    // the pool's turn that started it: one turn's starts are one burst
        bool wanted = false;       // a caller waits on it
        bool started_busy = false; // the origin used enough of its limit when it started
        std::chrono::steady_clock::time_point started_at{};
        // When its current connection attempt began: the start, or its last fresh attempt.
        std::chrono::steady_clock::time_point connecting_since{};
        bool overdue = false;   // its connection was seen overdue: the overload is told once
        int fresh_connects = 0; // connections made afresh for it (`connect_afresh`)
    };

    TransferPool(CURLM* multi, std::size_t max_running_ahead, std::size_t most_kept)
        : multi_(multi), max_running_ahead_(max_running_ahead), most_kept_(most_kept) {}

    Slot slot_for(CurlTransfer& transfer);
    std::expected<void, HttpError> begin(Slot slot);
    // A wanted transfer may start while fewer wanted ones than the limit are under way, or past
    // that when nothing else to that origin moves; one ahead only within a limit above one and
    // once its origin's pace allows (`now`).
    bool has_room(const OriginState& origin, bool wanted, Clock::time_point now) const;
    // The transfer under way is now wanted.
    void count_as_wanted(Slot& running);
    // Starts what has room; gives how many started. Notes when the first transfer held back only by
    // its origin's pace may start.
    std::size_t start_queued();
    // `wait`, or less when a transfer held back by its origin's pace may start sooner, or when a
    // connection may be overdue sooner.
    std::chrono::milliseconds until_next_look(std::chrono::milliseconds wait) const;
    // One non-blocking turn of every transfer.
    std::expected<void, HttpError> perform_once(const CurlTransfer& awaited);
    // Tells the transfer's origin how it went, and forgets it. The server kept up only when every
    // transfer to the same origin started before it or in the same turn has its connection too:
    // one still without may be a connection the kernel dropped from the same burst, which shows
    // only once its retry ends.
    void settle(std::vector<Slot>::iterator running, CURLcode result);
    // Has libcurl keep every connection the origins' limits, and the wanted transfers past them,
    // may use at once. It never keeps fewer than before: a limit that was cut may grow back, and
    // connections closed meanwhile would be opened again.
    void keep_connections();
    // Tells each origin of a connection of its that is overdue (`OriginLimit::connect_overdue`),
    // so that it is cut now rather than once the kernel's retry is through, and has the transfer
    // try a fresh connection (`connect_afresh`).
    void notice_overdue_connects();
    // Drops the transfer's connection attempt, still unanswered and with nothing of its request
    // sent, and starts it again on a fresh one: what the kernel's own resend of the connection
    // request does a second later. Its request is still sent once, and only once connected.
    // How long the slot's current connection attempt may wait before it counts as dropped.
    static Clock::duration overdue_after(const Slot& slot);
    // A transfer whose time-outs are nearly through keeps its attempt. Gives false when it could
    // not be started again (it then ended with that failure and left the pool).
    bool connect_afresh(Slot& slot, Clock::time_point now);
    void take_finished();
    // Sends once more, on a new connection, a request whose resend libcurl was about to make on a
    // reused connection after that connection's predecessor broke before any answer
    // (`CurlTransfer::on_send`), or one dropped unanswered where it rode a connection made before
    // it (`CurlTransfer::dropped_unanswered`): over HTTP/2, a stream a server's GOAWAY refused.
    void send_again(Slot& slot);
    // Counts `waited`, time the pool was driven, for every running transfer that is not paused.
    void count_waited(std::chrono::steady_clock::duration waited);
    // Ends the running transfers that were silent for their idle time since `waiting_since`, or
    // too slow over their rate period; gives how long to wait for news before looking again.
    std::chrono::milliseconds expire_stalled(std::chrono::steady_clock::time_point waiting_since);

    CURLM* multi_;
    KeptEasyHandles handles_;
    std::vector<Slot> running_;
    std::deque<Slot> wanted_; // wanted now, waiting for their origin's room
    std::deque<Slot> queued_; // started ahead, waiting for room
    OriginLimits origins_;
    std::size_t max_running_ahead_;
    std::size_t most_kept_; // connections kept at most, within the open files
    std::size_t running_ahead_ = 0;
    std::uint64_t turn_ = 0; // counts the turns in which transfers were started
    Clock::time_point next_paced_start_ = Clock::time_point::max();
    std::size_t kept_connections_ = 0; // as last given to libcurl
    bool performing_ = false;
    std::function<void()> on_heads_;
    std::uint64_t heads_in_ = 0;   // heads come in so far
    std::uint64_t heads_told_ = 0; // as `on_heads_` last heard
};

} // namespace platform::http::detail
