#pragma once

#include "platform/http/body_spool.hpp"
#include "platform/http/body_stream.hpp"
#include "platform/http/http_error.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::url {
class Url;
}

namespace platform::http {

namespace detail {
class CurlTransfer;
}

struct Header {
    std::string name;
    std::string value;
};

// Header names compare without regard to case.
class Headers {
public:
    void add(std::string name, std::string value) { items_.push_back({std::move(name), std::move(value)}); }
    std::optional<std::string> get(std::string_view name) const;
    const std::vector<Header>& items() const { return items_; }
    void clear() { items_.clear(); }
    void reserve(std::size_t count) { items_.reserve(count); }

private:
    std::vector<Header> items_;
};

enum class Method { Get, Head, Post, Put, Delete };

// One part of a multipart/form-data body: bytes in memory or a file streamed from disk.
struct MultipartPart {
    std::string name;
    std::string data;
    std::optional<std::string> file_path;
    std::optional<std::string> file_name;
    std::optional<std::string> content_type;
    // Bytes sent from memory as they are, without a copy (instead of `data`).
    std::shared_ptr<const std::string> shared_data{};
};

struct Request {
    Method method = Method::Get;
    std::string url;
    Headers headers;
    std::optional<std::string> body;
    std::vector<MultipartPart> multipart;
    // Set when the body holds a credential (a token exchange, an upload); an `Authorization`
    // header or user information in the URL count without it. Such a request follows a
    // redirect only to its own origin.
    bool carries_credentials = false;
    // The URL as the sender already parsed it (what `url::Url::parse(url)` gives), so that the
    // client need not parse it again; without it the client parses `url` where it must.
    std::shared_ptr<const url::Url> parsed_url{};
};

struct Response {
    int status = 0;
    std::string url; // the final URL, after redirects
    Headers headers;
    std::string body; // empty when the body was streamed to a sink or is still unread
    // The unread body of a response from `Client::open`; dropping it abandons the transfer.
    std::unique_ptr<BodyStream> body_stream{};
};

// Receives a response body chunk by chunk. Returning false stops the transfer; the caller
// keeps the reason (for example a size limit) itself.
using BodySink = std::function<bool(std::string_view chunk)>;

// What a streaming caller learns of a final 2xx response before its first body chunk: enough to
// refuse it (an announced length it cannot accept) before any of the body is taken.
struct ResponseStart {
    int status = 0;
    std::optional<std::uint64_t> content_length{};
    // A body already received whole into an unnamed file (a download started ahead): the caller
    // may take the spool from here in place of the body's chunks; a spool left here is fed to the
    // sink chunk by chunk.
    std::optional<BodySpool>* received = nullptr;
};
// Returning false stops the transfer as a refusing body sink does.
using StartSink = std::function<bool(const ResponseStart& start)>;

struct ClientSettings {
    std::string user_agent;
    bool follow_redirects = true;
    long max_redirects = 10;
    std::optional<std::chrono::milliseconds> timeout;
    // A body held in memory may not grow past this after content decoding (a build setting);
    // streamed bodies are bounded by their sinks.
    std::uint64_t max_body_bytes = default_max_body_bytes();
    // A connection not made within this fails, as does a transfer that receives nothing (and
    // sends nothing) for `idle_timeout` while it is being waited for (build settings, 30 s).
    std::chrono::milliseconds connect_timeout = default_connect_timeout();
    std::chrono::milliseconds idle_timeout = default_idle_timeout();
    // The floor a transfer must keep (build settings): the head of the answer arrives within
    // `head_timeout` of the request being sent (30 s), and the body moves at least
    // `min_bytes_per_second` over each `min_rate_period` (1 KiB/s over 30 s; a body sent, an
    // upload, is held to the same rate). Header bytes count for neither: a head trickled a line
    // at a time cannot keep a transfer alive. Only time in which the transfer is waited for and
    // not paused counts: a paused transfer, or one nobody waits for, is the caller's choice.
    std::chrono::milliseconds head_timeout = default_head_timeout();
    std::uint64_t min_bytes_per_second = default_min_bytes_per_second();
    std::chrono::milliseconds min_rate_period = default_min_rate_period();
    // How many requests asked for ahead of need (`Client::prefetch`) run at once; 0 starts none.
    std::size_t max_requests_ahead = 128;

    static std::uint64_t default_max_body_bytes();
    static std::chrono::milliseconds default_connect_timeout();
    static std::chrono::milliseconds default_idle_timeout();
    static std::chrono::milliseconds default_head_timeout();
    static std::uint64_t default_min_bytes_per_second();
    static std::chrono::milliseconds default_min_rate_period();
};

// The whole body in memory: the unread body of an opened response, received now and refused
// past `max_bytes`, or else what `body` holds. A body that cannot be received is the error.
std::expected<std::string, HttpError>
read_whole_body(Response& response, std::uint64_t max_bytes = ClientSettings::default_max_body_bytes());

// For a request made ahead: the request its caller sends next once an answer with a given status is
// in, if any (one refused without credentials, sent again with them). Asked once per answer, in
// order, as the answers arrive; each request it gives is made ahead in turn, and its caller's send
// takes it as it takes the first.
class Client;
class AheadFollowUp {
public:
    virtual ~AheadFollowUp() = default;
    // `client` is the one the requests go through.
    virtual std::optional<Request> after(int status, const Client& client) = 0;
};

// A blocking HTTP(S) client over libcurl: the system's trust store, proxies from the
// environment. A request carrying credentials follows redirects only within its origin.
class Client {
public:
    static std::expected<Client, HttpError> build(ClientSettings settings);

    std::expected<Response, HttpError> send(const Request& request) const;
    // Only the body of a final status from 200 to 299 goes to `sink`; any other body is dropped,
    // as the caller needs only that status.
    // `start`, when given, hears of the response before the first chunk reaches `sink`.
    std::expected<Response, HttpError> send_streaming(const Request& request, const BodySink& sink,
                                                      const StartSink& start = {}) const;
    // Returns once the head of the final response is in; the body, whatever the status, is left
    // unread in `body_stream`, so a failure while receiving it comes from there.
    std::expected<Response, HttpError> open(const Request& request) const;
    // Starts a GET that a later `send` of the same request will want, so that several run at
    // once. That `send` takes its answer, or its failure, as if it had sent the request then;
    // an answer nobody asks for is dropped with the client. At most `max_requests_ahead` are
    // under way or unclaimed at once and as many again wait their turn; a body past 1 MiB waits in
    // an unnamed temporary file rather than in memory (where none can be made, that `send` asks
    // again). Requests with a body, and requests from a thread or a callback that cannot drive the
    // client's transfers, are not started ahead. One carrying credentials follows redirects only
    // within its origin, checked when its answer is taken. With `follow_up`, the requests it gives
    // for the answers are made ahead as they are known.
    // False when that window is full: nothing was started, and the caller may ask again once
    // answers were taken. An answer that as many taken answers passed over is dropped to make
    // room (its `send` asks afresh), so that guesses nobody wanted cannot hold the window.
    bool prefetch(const Request& request, std::shared_ptr<AheadFollowUp> follow_up = nullptr) const;
    // Starts a GET ahead, as `prefetch` does, for a later `open` of the same request, whose body is
    // left unread as `open` leaves it: at most one chunk of it waits until the caller reads on, so
    // several opened together hold no body whole. `send` and `send_streaming` take it too.
    bool prefetch_open(const Request& request, std::shared_ptr<AheadFollowUp> follow_up = nullptr) const;
    // Starts a GET ahead, as `prefetch` does, for a later `send_streaming` of the same request
    // (a download): its body waits in an unnamed temporary file rather than in memory (in this
    // thread's temporary area, see `fs::TempDirArea`), and one past `max_bytes` is not kept (that
    // call asks again). `send` and `open` do not take it.
    bool prefetch_to_file(const Request& request, std::uint64_t max_bytes,
                          std::shared_ptr<AheadFollowUp> follow_up = nullptr) const;
    // Whether the whole answer (or the failure) of the request started ahead for `url` is in, and
    // of every request that follows it, so that taking them waits for nothing.
    bool answered_ahead(const std::string& url) const;
    // Drops the request started ahead for `url`, whatever its state: the caller no longer wants it.
    void abandon_prefetch(const std::string& url) const;
    const ClientSettings& settings() const;

private:
    struct State;
    struct Prefetched;
    // What becomes of a response body.
    struct BodyHandling {
        enum class Mode { Memory, Sink, Open };
        Mode mode = Mode::Memory;
        const BodySink* sink = nullptr;
        const StartSink* start = nullptr;
    };
    explicit Client(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::expected<Response, HttpError> perform(const Request& request, const BodyHandling& body) const;
    // One exchange; `follow` lets libcurl follow redirects, otherwise `redirect_to` receives
    // where a redirect points.
    // Why a request carrying credentials may not follow its redirect to `target`, if it may not.
    std::optional<HttpError> redirect_refusal(const Request& request, const std::string& target, long hops,
                                              const std::string& first_url) const;
    std::expected<Response, HttpError> perform_once(const Request& request, const BodyHandling& body, bool follow,
                                                    std::string* redirect_to) const;
    // `hops` redirects from `first_url` were followed already.
    std::expected<Response, HttpError> perform_checking_redirects(Request request, const BodyHandling& body,
                                                                  long hops = 0, std::string first_url = {}) const;
    // The transfer started ahead for exactly this request, taken out of the waiting ones.
    // `streaming` callers also take a body kept in a file; any other caller drops that one.
    std::unique_ptr<Prefetched> take_prefetched(const Request& request, bool streaming) const;
    std::expected<Response, HttpError> receive_prefetched(Prefetched& prefetched) const;
    std::expected<Response, HttpError> open_prefetched(Prefetched& prefetched) const;
    std::expected<Response, HttpError> stream_prefetched(Prefetched& prefetched, const BodySink& sink,
                                                         const StartSink& start) const;
    // What becomes of the body of a request started ahead.
    enum class AheadBody { Gathered, Unread };
    // Starts `request` ahead with its body kept in memory, or in `spool` when given, or left unread.
    bool start_ahead(const Request& request, std::uint64_t max_bytes, std::optional<BodySpool> spool, AheadBody body,
                     std::shared_ptr<AheadFollowUp> follow_up) const;
    // Whether the taken answer of a request carrying credentials is a redirect libcurl left to us.
    bool redirects_elsewhere(const Prefetched& prefetched, int status) const;
    // A taken answer that is a redirect of a request carrying credentials: followed as `perform`
    // follows it.
    std::expected<Response, HttpError> follow_checked(Prefetched& prefetched, const Response& response,
                                                      const BodyHandling& body) const;
    // What `perform_once` does after the head, over a transfer started ahead whose body was left unread.
    std::expected<Response, HttpError> take_unread(Prefetched& prefetched, const BodyHandling& body) const;
    // The body of `response` as `body` wants it, from the transfer that received its head.
    std::expected<Response, HttpError> with_body(std::unique_ptr<detail::CurlTransfer> transfer, Response response,
                                                 const BodyHandling& body, const std::string& url) const;

    // Copies share the connection cache, as one operation's requests should.
    std::shared_ptr<State> state_;
};

// Whether `request` goes straight to its host, past any proxy the environment names: it carries
// credentials (an `Authorization` header, URL user information, a credential in its body) to a
// loopback host, where a proxy would be the only other reader.
bool bypasses_proxy(const Request& request);

inline constexpr std::string_view user_agent = "bundra/0.2.1";

// The client of one package-manager operation: follows up to 10 redirects, no total time-out.
std::expected<Client, HttpError> build_http_client();
// The client that probes an index: never follows redirects, 30 seconds per request.
std::expected<Client, HttpError> build_probe_http_client();

} // namespace platform::http
