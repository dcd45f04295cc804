#include "platform/http/client.hpp"

#include "platform/fs/temp_dir.hpp"
#include "platform/http/curl_transfer.hpp"
#include "platform/lazy_load/first_use_lock.hpp"
#include "platform/lazy_load/lazy_library.hpp"
#include "platform/url/redact.hpp"
#include "platform/url/url.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <curl/curl.h>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

namespace platform::http {

namespace {

// Under the first-use lock, so a fork waits for it: libcurl's set-up holds a lock of its own, and
// OpenSSL's set-up its own, which a child made meanwhile would find held for ever.
std::atomic<bool> g_curl_set_up{false};

void global_init_once() {
    if (g_curl_set_up.load(std::memory_order_acquire)) return;
    const auto held = lazy_load::hold_first_use_lock();
    if (g_curl_set_up.load(std::memory_order_relaxed)) return;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    g_curl_set_up.store(true, std::memory_order_release);
}

} // namespace

// A response asked for ahead of need, its body gathered as it arrives.
struct Client::Prefetched {
    Request request;
    std::unique_ptr<detail::CurlTransfer> transfer;
    std::uint64_t max_bytes = 0;
    std::string body;
    // Set when the body was not kept whole: past `max_bytes`, or the spool could not keep it.
    bool too_large = false;
    // How many answers made ahead had been taken when this one started.
    std::uint64_t taken_before = 0;
    // Where the body goes instead of `body`: from the start for a download, else once it grew
    // past what is held in memory ahead.
    std::optional<BodySpool> spool{};
    // Set for a download (`prefetch_to_file`), which only a streaming caller takes.
    bool to_file = false;
    // Set when a body spilled past memory could not be kept in a spool: its request is sent again.
    bool unkept = false;
    // Set when the body is left unread for the caller (`prefetch_open`).
    bool unread = false;
    // Set when the request carries credentials and libcurl was not let follow its redirects.
    bool checks_redirects = false;
    // What follows this answer, while undecided; then the request made ahead that follows it,
    // which takes this one's place once this one is taken.
    std::shared_ptr<AheadFollowUp> follow_up{};
    std::unique_ptr<Prefetched> next{};
};

// curl is set up at the first request, not when the client is made: most commands make a client
// and send nothing, and the extension loads curl only when it is first called.
struct Client::State : std::enable_shared_from_this<Client::State> {
    ClientSettings settings;
    std::once_flag share_once;
    CURLSH* share = nullptr;
    // The library that could not be loaded, when that is why there is no `share`.
    std::optional<lazy_load::LibraryLoadError> unloadable;
    // The pool of the thread that used the client first; other threads, and requests made from
    // inside a callback of the pool, get a pool of their own.
    std::shared_ptr<detail::TransferPool> pool;
    std::optional<std::thread::id> pool_thread;
    std::mutex mutex;
    std::unordered_map<std::string, std::unique_ptr<Prefetched>> prefetched; // by URL
    std::uint64_t taken_ahead = 0;                                           // answers made ahead that a request took
    // The URLs whose last request made ahead waits for its answer to decide what follows it.
    std::vector<std::string> following;
    ~State() {
        if (pool) pool->on_heads({});
        prefetched.clear();
        pool.reset();
        if (share != nullptr) curl_share_cleanup(share);
    }

    // curl, and ICU for the texts of responses, load on first use: the client loads and checks
    // both before its first call of either.
    static std::expected<void, lazy_load::LibraryLoadError> load_libraries() {
        if (auto curl = lazy_load::load_lazy_library(lazy_load::LazyLibrary::Curl); !curl) return curl;
        return lazy_load::load_lazy_library(lazy_load::LazyLibrary::Icu);
    }

    // The connection, DNS and TLS-session cache of the client and its copies; null when the
    // libraries cannot be loaded (`unloadable` says why) or curl could not allocate it. Every
    // request starts here or at the pool, so neither calls curl before the check.
    CURLSH* shared_handles() {
        std::call_once(share_once, [this] {
            if (auto loaded = load_libraries(); !loaded) {
                unloadable = std::move(loaded.error());
                return;
            }
            global_init_once();
            share = curl_share_init();
            if (share == nullptr) return;
            curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
            curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
            curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        });
        return share;
    }

    // The shared pool, made at its first use, when this thread may drive it now; else none (also
    // when it could not be made: the request then makes a pool of its own and reports why not).
    std::shared_ptr<detail::TransferPool> shared_pool_here() {
        const std::lock_guard lock(mutex);
        if (!pool_thread) pool_thread = std::this_thread::get_id();
        if (*pool_thread != std::this_thread::get_id()) return nullptr;
        if (!pool) {
            if (!load_libraries()) return nullptr; // see `unloadable`
            global_init_once();
            auto created = detail::TransferPool::create(settings.max_requests_ahead);
            if (!created) return nullptr;
            pool = std::move(*created);
            pool->on_heads([this] { start_follow_ups(); });
        }
        if (pool->busy()) return nullptr;
        return pool;
    }

    // Whether this thread drives the shared pool and a request for `url` is already under way or
    // unclaimed there: asked again, it needs no other look.
    bool asked_ahead_here(const std::string& url) {
        {
            const std::lock_guard lock(mutex);
            if (!pool || pool_thread != std::this_thread::get_id()) return false;
        }
        return prefetched.contains(url);
    }

    // Starts `request` ahead, its body kept in memory, or in `spool` when given, or left unread;
    // null when it cannot start (it is then sent when asked for, failing there).
    std::unique_ptr<Prefetched> make_ahead(const Request& request, std::uint64_t max_bytes,
                                           std::optional<BodySpool> spool, AheadBody body);

    // Makes ahead what follows each answer whose head came in, as far as it is known.
    void start_follow_ups() {
        if (following.empty()) return;
        std::erase_if(following, [this](const std::string& url) { return !follow_up(url); });
    }
    // Decides what follows the last request made ahead for `url` once its head is in, and starts
    // it; false when nothing is left to decide for `url`.
    bool follow_up(const std::string& url) {
        const auto found = prefetched.find(url);
        if (found == prefetched.end()) return false;
        Prefetched* last = found->second.get();
        while (last->next)
            last = last->next.get();
        if (!last->follow_up) return false;
        const std::optional<int> status = last->transfer->head_status();
        if (!status) {
            if (!last->transfer->ended()) return true;
            last->follow_up.reset(); // failed before any answer: its caller meets the failure
            return false;
        }
        std::shared_ptr<AheadFollowUp> deciding = std::move(last->follow_up);
        const std::optional<Request> request = deciding->after(*status, Client(shared_from_this()));
        if (!request) return false;
        std::optional<BodySpool> spool;
        if (last->to_file) {
            spool = BodySpool::create(fs::default_temp_parent());
            if (!spool) return false;
        }
        last->next = make_ahead(*request, last->max_bytes, std::move(spool),
                                last->unread ? AheadBody::Unread : AheadBody::Gathered);
        if (!last->next) return false;
        last->next->follow_up = std::move(deciding);
        return true;
    }

    // Requests ahead held at once: those under way or unclaimed, and as many waiting their turn.
    std::size_t window_ahead() const { return 2 * settings.max_requests_ahead; }

    // Room for one more request ahead; a full window gives up the oldest answer that a whole
    // window's worth of taken answers has passed over, or has no room.
    bool make_room_ahead() {
        if (prefetched.size() < window_ahead()) return true;
        auto stalest = prefetched.end();
        for (auto it = prefetched.begin(); it != prefetched.end(); ++it) {
            const std::uint64_t started = it->second->taken_before;
            if (taken_ahead - started < window_ahead()) continue;
            if (stalest == prefetched.end() || started < stalest->second->taken_before) stalest = it;
        }
        if (stalest == prefetched.end()) return false;
        prefetched.erase(stalest);
        return true;
    }
};

namespace {

// Index files are mostly small. A body past this is kept ahead in a temporary file instead of in
// memory, so the answers held at once stay small whatever a server sends.
constexpr std::uint64_t kLargestBodyAhead = 1024 * 1024;

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Only the body of a 2xx final status reaches a sink, after `start` has heard of the response;
// any other body is read and dropped, so that an error page can never pass for the content
// asked for (nor trip the caller's size limit).
class SinkFeed {
public:
    SinkFeed(detail::CurlTransfer& transfer, int status, const BodySink& sink, const StartSink* start)
        : transfer_(transfer), status_(status), sink_(sink), start_(start) {}

    // False once the receiver refused the body.
    bool take(std::string_view chunk) {
        if (status_ < 200 || status_ > 299) return true;
        if (!std::exchange(started_, true) && start_ != nullptr && *start_ &&
            !(*start_)(ResponseStart{status_, transfer_.content_length()}))
            return !(refused_ = true);
        return sink_(chunk) || !(refused_ = true);
    }
    // Offers a body received whole into `spool` to `start`, which may take it; false once the
    // receiver refused the body. Only a body that would reach the sink is offered.
    bool offer_whole(std::optional<BodySpool>& spool) {
        const bool success = status_ >= 200 && status_ <= 299;
        if (!success || !spool || spool->size() == 0 || start_ == nullptr || !*start_) return true;
        started_ = true;
        return (*start_)(ResponseStart{status_, transfer_.content_length(), &spool}) || !(refused_ = true);
    }
    // The transfer's outcome, unless the receiver refused the body.
    std::expected<void, HttpError> outcome(std::expected<void, HttpError> finished, const std::string& url) const {
        if (refused_)
            return std::unexpected(HttpError(HttpError::Kind::BodyRejected, url, "the receiver refused the body"));
        return finished;
    }
    // Feeds the body as it arrives, then gives the outcome.
    std::expected<void, HttpError> run(const std::string& url) {
        transfer_.consume_with([this](std::string_view chunk) { return take(chunk); });
        return outcome(transfer_.finish(), url);
    }

private:
    detail::CurlTransfer& transfer_;
    int status_;
    const BodySink& sink_;
    const StartSink* start_;
    bool started_ = false;
    bool refused_ = false;
};

// Gathers a body into `body`, refusing it once it would grow past `max_bytes`.
detail::CurlTransfer::Consumer bounded_gatherer(std::string& body, bool& too_large, std::uint64_t max_bytes) {
    return [&body, &too_large, max_bytes](std::string_view chunk) {
        // Counted after content decoding: a small compressed body can stand for a huge one.
        if (chunk.size() > max_bytes - body.size()) return !(too_large = true);
        body.append(chunk);
        return true;
    };
}

// Keeps a body in `spool`, stopping once it would grow past `max_bytes` or cannot be kept.
detail::CurlTransfer::Consumer spooling_gatherer(BodySpool& spool, bool& too_large, std::uint64_t max_bytes) {
    return [&spool, &too_large, max_bytes](std::string_view chunk) {
        if (chunk.size() > max_bytes - spool.size() || !spool.append(chunk)) return !(too_large = true);
        return true;
    };
}

// Gathers a body asked for ahead into `body` while it is small, then moves it into `spool`, so
// that a large answer is fetched once without being held in memory. Stops past `max_bytes`
// (`too_large`), or when no spool can be made or written (`unkept`: asked again later).
detail::CurlTransfer::Consumer spilling_gatherer(std::string& body, std::optional<BodySpool>& spool, bool& too_large,
                                                 bool& unkept, std::uint64_t max_bytes) {
    return [&body, &spool, &too_large, &unkept, max_bytes](std::string_view chunk) {
        const std::uint64_t held = spool ? spool->size() : body.size();
        // Counted after content decoding: a small compressed body can stand for a huge one.
        if (chunk.size() > max_bytes - held) return !(too_large = true);
        if (!spool && held + chunk.size() <= kLargestBodyAhead) {
            body.append(chunk);
            return true;
        }
        if (!spool) {
            spool = BodySpool::create();
            if (!spool || !spool->append(body)) return !(unkept = true);
            std::string().swap(body);
        }
        return spool->append(chunk) || !(unkept = true);
    };
}

std::expected<std::string, HttpError> collect_body(detail::CurlTransfer& transfer, std::uint64_t max_bytes,
                                                   const std::string& url) {
    std::string body;
    bool too_large = false;
    transfer.consume_with(bounded_gatherer(body, too_large, max_bytes));
    auto finished = transfer.finish();
    if (too_large) return std::unexpected(body_too_large(url, max_bytes));
    if (!finished) return std::unexpected(finished.error());
    return body;
}

bool same_request(const Request& a, const Request& b) {
    const auto same_header = [](const Header& x, const Header& y) { return x.name == y.name && x.value == y.value; };
    return a.method == b.method && a.url == b.url && a.body == b.body && a.multipart.empty() && b.multipart.empty() &&
           a.carries_credentials == b.carries_credentials &&
           std::ranges::equal(a.headers.items(), b.headers.items(), same_header);
}

bool is_redirect_status(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool carries_credentials(const Request& request) {
    if (request.carries_credentials || request.headers.get("Authorization")) return true;
    if (request.parsed_url) return !request.parsed_url->username().empty() || !request.parsed_url->password().empty();
    const auto url = url::Url::parse(request.url);
    return !url || !url->username().empty() || !url->password().empty();
}

// The same scheme, host and port: nobody new reads what the request carries, and HTTPS is
// never traded for plain HTTP.
bool same_origin(const url::Url& a, const url::Url& b) {
    return a.scheme() == b.scheme() && a.host_str() == b.host_str() &&
           a.port_or_known_default() == b.port_or_known_default();
}

// How a followed redirect changes the request, as browsers and libcurl do: 303 (and 301/302
// after a POST) continue as a GET without a body; 307 and 308 repeat the request.
void retarget(Request& request, int status, std::string target) {
    request.url = std::move(target);
    request.parsed_url.reset();
    const bool to_get = status == 303 || ((status == 301 || status == 302) && request.method == Method::Post);
    if (to_get && request.method != Method::Head) {
        request.method = Method::Get;
        request.body.reset();
        request.multipart.clear();
    }
}

} // namespace

bool bypasses_proxy(const Request& request) {
    if (!carries_credentials(request)) return false;
    if (request.parsed_url) return request.parsed_url->host() && url::is_loopback_host(*request.parsed_url->host());
    const auto url = url::Url::parse(request.url);
    return url && url->host() && url::is_loopback_host(*url->host());
}

std::optional<std::string> Headers::get(std::string_view name) const {
    for (const auto& header : items_) {
        if (equal_ignoring_case(header.name, name)) return header.value;
    }
    return std::nullopt;
}

std::expected<Client, HttpError> Client::build(ClientSettings settings) {
    auto state = std::make_shared<State>();
    state->settings = std::move(settings);
    return Client(std::move(state));
}

std::uint64_t ClientSettings::default_max_body_bytes() { return QUARVE_MAX_HTTP_BODY_BYTES; }

std::chrono::milliseconds ClientSettings::default_connect_timeout() {
    return std::chrono::seconds(QUARVE_HTTP_CONNECT_TIMEOUT_SECONDS);
}

std::chrono::milliseconds ClientSettings::default_idle_timeout() {
    return std::chrono::seconds(QUARVE_HTTP_IDLE_TIMEOUT_SECONDS);
}

std::chrono::milliseconds ClientSettings::default_head_timeout() {
    return std::chrono::seconds(QUARVE_HTTP_HEAD_TIMEOUT_SECONDS);
}

std::uint64_t ClientSettings::default_min_bytes_per_second() { return QUARVE_HTTP_MIN_BODY_BYTES_PER_SECOND; }

std::chrono::milliseconds ClientSettings::default_min_rate_period() {
    return std::chrono::seconds(QUARVE_HTTP_MIN_RATE_SECONDS);
}

const ClientSettings& Client::settings() const { return state_->settings; }

std::expected<Response, HttpError> Client::send(const Request& request) const {
    if (const auto prefetched = take_prefetched(request, false)) return receive_prefetched(*prefetched);
    return perform(request, BodyHandling{});
}

bool Client::prefetch(const Request& request, std::shared_ptr<AheadFollowUp> follow_up) const {
    return start_ahead(request, state_->settings.max_body_bytes, std::nullopt, AheadBody::Gathered,
                       std::move(follow_up));
}

bool Client::prefetch_open(const Request& request, std::shared_ptr<AheadFollowUp> follow_up) const {
    return start_ahead(request, state_->settings.max_body_bytes, std::nullopt, AheadBody::Unread, std::move(follow_up));
}

bool Client::prefetch_to_file(const Request& request, std::uint64_t max_bytes,
                              std::shared_ptr<AheadFollowUp> follow_up) const {
    if (state_->settings.max_requests_ahead == 0) return true;
    // Where the caller's temporary files go (a sync's stage, on the file system it installs to):
    // the caller may keep the file as it is, for as long as it needs what it downloaded.
    auto spool = BodySpool::create(fs::default_temp_parent());
    return !spool || start_ahead(request, max_bytes, std::move(spool), AheadBody::Gathered, std::move(follow_up));
}

std::unique_ptr<Client::Prefetched> Client::State::make_ahead(const Request& request, std::uint64_t max_bytes,
                                                              std::optional<BodySpool> spool, AheadBody body) {
    // Credentials go only where `perform` would let them: libcurl follows no redirect of such a
    // request, the taker checks where it points.
    const bool checks_redirects = settings.follow_redirects && carries_credentials(request);
    auto transfer = detail::CurlTransfer::start(
        request,
        {.settings = settings, .share = share, .follow = settings.follow_redirects && !checks_redirects, .ahead = true},
        pool);
    if (!transfer) return nullptr;
    const bool to_file = spool.has_value();
    auto entry = std::make_unique<Prefetched>(
        Prefetched{request, std::move(*transfer), max_bytes, {}, false, taken_ahead, std::move(spool), to_file});
    entry->unread = body == AheadBody::Unread;
    entry->checks_redirects = checks_redirects;
    // Without a consumer the transfer holds one chunk and pauses until its reader asks for more.
    if (!entry->unread)
        entry->transfer->consume_with(
            to_file ? spooling_gatherer(*entry->spool, entry->too_large, max_bytes)
                    : spilling_gatherer(entry->body, entry->spool, entry->too_large, entry->unkept, max_bytes));
    return entry;
}

bool Client::start_ahead(const Request& request, std::uint64_t max_bytes, std::optional<BodySpool> spool,
                         AheadBody body, std::shared_ptr<AheadFollowUp> follow_up) const {
    if (state_->settings.max_requests_ahead == 0) return true;
    if (request.method != Method::Get || request.body || !request.multipart.empty()) return true;
    if (state_->asked_ahead_here(request.url)) return true;
    CURLSH* share = state_->shared_handles();
    if (share == nullptr) return true; // sent when it is asked for, failing there
    auto pool = state_->shared_pool_here();
    if (!pool || state_->prefetched.contains(request.url)) return true;
    if (!state_->make_room_ahead()) return false;
    auto entry = state_->make_ahead(request, max_bytes, std::move(spool), body);
    if (!entry) return true; // sent again when it is asked for, failing there
    if (follow_up) {
        entry->follow_up = std::move(follow_up);
        state_->following.push_back(request.url);
    }
    state_->prefetched.emplace(request.url, std::move(entry));
    return true;
}

bool Client::answered_ahead(const std::string& url) const {
    if (!state_->shared_pool_here()) return false;
    const auto found = state_->prefetched.find(url);
    if (found == state_->prefetched.end()) return false;
    for (const Prefetched* entry = found->second.get(); entry != nullptr; entry = entry->next.get())
        if (!entry->transfer->ended() || entry->follow_up) return false;
    return true;
}

void Client::abandon_prefetch(const std::string& url) const {
    if (state_->shared_pool_here()) state_->prefetched.erase(url);
}

std::unique_ptr<Client::Prefetched> Client::take_prefetched(const Request& request, bool streaming) const {
    // Only the thread that drives the shared pool ever fills the map, so only it looks.
    if (!state_->shared_pool_here() || state_->prefetched.empty()) return nullptr;
    const auto found = state_->prefetched.find(request.url);
    if (found == state_->prefetched.end() || !same_request(found->second->request, request)) return nullptr;
    auto taken = std::move(found->second);
    state_->prefetched.erase(found);
    ++state_->taken_ahead;
    // What follows it is the caller's next request of the same URL.
    if (taken->next) {
        taken->next->taken_before = state_->taken_ahead;
        state_->prefetched.emplace(request.url, std::move(taken->next));
    }
    if (taken->to_file && !streaming) return nullptr; // a download asked for whole: sent afresh
    state_->pool->claim(*taken->transfer);
    return taken;
}

// What `perform_once` does with a body kept in memory, over the transfer already under way.
std::expected<Response, HttpError> Client::receive_prefetched(Prefetched& prefetched) const {
    if (prefetched.unread) return take_unread(prefetched, BodyHandling{});
    auto response = prefetched.transfer->receive_head();
    if (!response) return response;
    if (redirects_elsewhere(prefetched, response->status)) return follow_checked(prefetched, *response, BodyHandling{});
    auto finished = prefetched.transfer->finish();
    if (prefetched.unkept) return perform(prefetched.request, BodyHandling{});
    if (prefetched.too_large)
        return std::unexpected(body_too_large(prefetched.request.url, state_->settings.max_body_bytes));
    if (!finished) return std::unexpected(finished.error());
    response->body = std::move(prefetched.body);
    if (prefetched.spool) {
        response->body.reserve(prefetched.spool->size());
        const auto append = [&response](std::string_view chunk) {
            response->body.append(chunk);
            return true;
        };
        if (!prefetched.spool->replay(append)) return std::unexpected(unreadable_spool(prefetched.request.url));
    }
    return response;
}

std::expected<Response, HttpError> Client::send_streaming(const Request& request, const BodySink& sink,
                                                          const StartSink& start) const {
    if (const auto prefetched = take_prefetched(request, true)) return stream_prefetched(*prefetched, sink, start);
    return perform(request, BodyHandling{BodyHandling::Mode::Sink, &sink, &start});
}

// What `perform_once` streams, over a transfer already under way: once it has ended, the kept
// body goes to the sink as it would have arrived. A body that was not kept is asked for afresh.
std::expected<Response, HttpError> Client::stream_prefetched(Prefetched& prefetched, const BodySink& sink,
                                                             const StartSink& start) const {
    const BodyHandling streamed{BodyHandling::Mode::Sink, &sink, &start};
    if (prefetched.unread) return take_unread(prefetched, streamed);
    auto response = prefetched.transfer->receive_head();
    if (!response) return response;
    if (redirects_elsewhere(prefetched, response->status)) return follow_checked(prefetched, *response, streamed);
    auto finished = prefetched.transfer->finish();
    if (prefetched.too_large || prefetched.unkept)
        return perform(prefetched.request, BodyHandling{BodyHandling::Mode::Sink, &sink, &start});
    SinkFeed feed(*prefetched.transfer, response->status, sink, &start);
    const auto take = [&feed](std::string_view chunk) { return feed.take(chunk); };
    if (!prefetched.spool) {
        if (!prefetched.body.empty()) take(prefetched.body);
    } else {
        // A body received whole may be taken as it is; one cut short goes as it came.
        const bool refused = finished && !feed.offer_whole(prefetched.spool);
        if (!refused && prefetched.spool && !prefetched.spool->replay(take))
            return std::unexpected(unreadable_spool(prefetched.request.url));
    }
    if (auto outcome = feed.outcome(std::move(finished), prefetched.request.url); !outcome)
        return std::unexpected(outcome.error());
    return response;
}

std::expected<Response, HttpError> Client::open(const Request& request) const {
    if (const auto prefetched = take_prefetched(request, false)) return open_prefetched(*prefetched);
    return perform(request, BodyHandling{BodyHandling::Mode::Open});
}

// What `open` gives, over a transfer already under way: the caller still decides by the status
// whether to read the body. A body past the limit is refused from this answer, as reading it
// would be, rather than asked for again to be refused again; one that could not be kept is opened
// afresh.
std::expected<Response, HttpError> Client::open_prefetched(Prefetched& prefetched) const {
    if (prefetched.unread) return take_unread(prefetched, BodyHandling{BodyHandling::Mode::Open});
    auto response = prefetched.transfer->receive_head();
    if (!response) return response;
    if (redirects_elsewhere(prefetched, response->status))
        return follow_checked(prefetched, *response, BodyHandling{BodyHandling::Mode::Open});
    auto finished = prefetched.transfer->finish();
    if (prefetched.unkept) return perform(prefetched.request, BodyHandling{BodyHandling::Mode::Open});
    std::optional<HttpError> failure;
    if (prefetched.too_large) {
        failure = body_too_large(prefetched.request.url, prefetched.max_bytes);
        prefetched.body.clear();
        prefetched.spool.reset();
    } else if (!finished) {
        failure = std::move(finished.error());
    }
    if (prefetched.spool)
        response->body_stream = std::make_unique<SpooledBodyStream>(prefetched.request.url,
                                                                    std::move(*prefetched.spool), std::move(failure));
    else
        response->body_stream =
            std::make_unique<HeldBodyStream>(prefetched.request.url, std::move(prefetched.body), std::move(failure));
    return response;
}

std::expected<Response, HttpError> Client::perform(const Request& request, const BodyHandling& body) const {
    if (state_->settings.follow_redirects && carries_credentials(request))
        return perform_checking_redirects(request, body);
    return perform_once(request, body, state_->settings.follow_redirects, nullptr);
}

// A request with credentials follows each redirect only after checking where it points, so
// neither a header, a body nor URL user information reaches another origin.
std::expected<Response, HttpError> Client::perform_checking_redirects(Request request, const BodyHandling& body,
                                                                      long hops, std::string first_url) const {
    if (first_url.empty()) first_url = request.url;
    for (;; ++hops) {
        std::string target;
        auto response = perform_once(request, body, false, &target);
        if (!response || !is_redirect_status(response->status) || target.empty()) return response;
        if (auto refused = redirect_refusal(request, target, hops, first_url)) return std::unexpected(*refused);
        retarget(request, response->status, std::move(target));
    }
}

std::optional<HttpError> Client::redirect_refusal(const Request& request, const std::string& target, long hops,
                                                  const std::string& first_url) const {
    if (hops >= state_->settings.max_redirects)
        return HttpError(HttpError::Kind::Redirect, first_url, "too many redirects");
    const auto from = url::Url::parse(request.url);
    const auto to = url::Url::parse(target);
    if (!from || !to || !same_origin(*from, *to))
        return HttpError(HttpError::Kind::Redirect, first_url,
                         "a request carrying credentials is not redirected to another origin (" +
                             url::redact_url_userinfo(target) + ")");
    return std::nullopt;
}

bool Client::redirects_elsewhere(const Prefetched& prefetched, int status) const {
    return prefetched.checks_redirects && is_redirect_status(status) && !prefetched.transfer->redirect_url().empty();
}

std::expected<Response, HttpError> Client::follow_checked(Prefetched& prefetched, const Response& response,
                                                          const BodyHandling& body) const {
    std::string target = prefetched.transfer->redirect_url();
    if (auto refused = redirect_refusal(prefetched.request, target, 0, prefetched.request.url))
        return std::unexpected(*refused);
    Request request = prefetched.request;
    retarget(request, response.status, std::move(target));
    return perform_checking_redirects(std::move(request), body, 1, prefetched.request.url);
}

std::expected<Response, HttpError> Client::perform_once(const Request& request, const BodyHandling& body, bool follow,
                                                        std::string* redirect_to) const {
    CURLSH* share = state_->shared_handles();
    if (share == nullptr)
        return std::unexpected(state_->unloadable ? HttpError::library_missing(HttpError::Kind::Build, request.url,
                                                                               state_->unloadable->message())
                                                  : HttpError(HttpError::Kind::Build, request.url, "out of memory"));
    auto pool = state_->shared_pool_here();
    if (!pool) {
        auto own = detail::TransferPool::create(0);
        if (!own) return std::unexpected(own.error());
        pool = std::move(*own);
    }
    auto transfer = detail::CurlTransfer::start(
        request, {.settings = state_->settings, .share = share, .follow = follow}, std::move(pool));
    if (!transfer) return std::unexpected(transfer.error());
    auto response = (*transfer)->receive_head();
    if (!response) return response;
    if (redirect_to != nullptr) *redirect_to = (*transfer)->redirect_url();
    return with_body(std::move(*transfer), std::move(*response), body, request.url);
}

std::expected<Response, HttpError> Client::take_unread(Prefetched& prefetched, const BodyHandling& body) const {
    auto response = prefetched.transfer->receive_head();
    if (!response) return response;
    if (redirects_elsewhere(prefetched, response->status)) return follow_checked(prefetched, *response, body);
    return with_body(std::move(prefetched.transfer), std::move(*response), body, prefetched.request.url);
}

std::expected<Response, HttpError> Client::with_body(std::unique_ptr<detail::CurlTransfer> transfer,
                                                     Response response, const BodyHandling& body,
                                                     const std::string& url) const {
    switch (body.mode) {
    case BodyHandling::Mode::Open: response.body_stream = std::move(transfer); break;
    case BodyHandling::Mode::Sink:
        if (auto streamed = SinkFeed(*transfer, response.status, *body.sink, body.start).run(url); !streamed)
            return std::unexpected(streamed.error());
        break;
    case BodyHandling::Mode::Memory: {
        auto whole = collect_body(*transfer, state_->settings.max_body_bytes, url);
        if (!whole) return std::unexpected(whole.error());
        response.body = std::move(*whole);
        break;
    }
    }
    return response;
}

std::expected<std::string, HttpError> read_whole_body(Response& response, std::uint64_t max_bytes) {
    if (!response.body_stream) return response.body;
    auto body = response.body_stream->read_to_end(max_bytes);
    response.body_stream.reset();
    return body;
}

std::expected<Client, HttpError> build_http_client() {
    ClientSettings settings;
    settings.user_agent = std::string(user_agent);
    return Client::build(std::move(settings));
}

std::expected<Client, HttpError> build_probe_http_client() {
    ClientSettings settings;
    settings.user_agent = std::string(user_agent);
    settings.follow_redirects = false;
    settings.max_redirects = 0;
    settings.timeout = std::chrono::seconds(30);
    return Client::build(std::move(settings));
}

} // namespace platform::http
