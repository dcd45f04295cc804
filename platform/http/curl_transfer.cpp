#include "platform/http/curl_transfer.hpp"

#include "platform/http/answers_ahead_watch.hpp"
#include "platform/http/trust_store.hpp"
#include "platform/url/url.hpp"

#include <algorithm>
#include <cstring>
#include <fmt/format.h>
#include <string>
#include <utility>

namespace platform::http::detail {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

bool is_redirect_class(long status) { return status >= 300 && status <= 399; }

// Room for the headers of most answers, so that the list of a response grows at most once.
constexpr std::size_t kUsualHeaderCount = 16;

// Only HTTPS may bring HTTP/2 (by ALPN): libcurl speaks HTTP/1.1 over plain http://.
bool may_multiplex(std::string_view url) {
    constexpr std::string_view https = "https://";
    if (url.size() < https.size()) return false;
    return std::equal(https.begin(), https.end(), url.begin(), [](char expected, char c) {
        return expected == (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    });
}

// A request that changes the server is sent once: on a connection of its own and never reused,
// as libcurl resends a request when a reused connection broke before any answer (or over HTTP/2
// when the server refused the stream unread).
bool changes_server(Method method) {
    return method == Method::Post || method == Method::Put || method == Method::Delete;
}

std::string duration_text(std::chrono::milliseconds duration) {
    if (duration.count() % 1000 == 0) return fmt::format("{} seconds", duration.count() / 1000);
    return fmt::format("{} milliseconds", duration.count());
}

} // namespace

struct CurlTransfer::Handles {
    // A part's bytes handed to libcurl piece by piece, so that it never copies them whole. Nested
    // rather than file-local: a member whose type lies in an anonymous namespace draws
    // -Wsubobject-linkage once a unity batch includes this file.
    struct SharedPartReader {
        std::shared_ptr<const std::string> bytes;
        std::size_t at = 0;

        static size_t read(char* buffer, size_t size, size_t count, void* user) {
            auto* self = static_cast<SharedPartReader*>(user);
            const std::size_t n = std::min(size * count, self->bytes->size() - self->at);
            std::memcpy(buffer, self->bytes->data() + self->at, n);
            self->at += n;
            return n;
        }
        static int seek(void* user, curl_off_t offset, int origin) {
            auto* self = static_cast<SharedPartReader*>(user);
            if (origin != SEEK_SET || offset < 0 || static_cast<std::size_t>(offset) > self->bytes->size())
                return CURL_SEEKFUNC_FAIL;
            self->at = static_cast<std::size_t>(offset);
            return CURL_SEEKFUNC_OK;
        }
    };

    explicit Handles(TransferPool& pool) : curl(pool.take_handle()) {}

    CURL* curl;
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;
    std::vector<std::unique_ptr<SharedPartReader>> part_readers;

    ~Handles() {
        curl_mime_free(mime);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
    }

    // Out of the multi handle: a handle whose transfer libcurl ended goes back to the pool for
    // the next transfer; one stopped midway (paused, or cut off by us) is freed, so that nothing
    // of a transfer broken off can reach another.
    void release(TransferPool& pool, bool ended_by_libcurl) {
        if (!ended_by_libcurl) return;
        pool.give_back_handle(std::exchange(curl, nullptr));
    }

    void set_method_and_body(const Request& request) {
        switch (request.method) {
        case Method::Get: break;
        case Method::Head: curl_easy_setopt(curl, CURLOPT_NOBODY, 1L); break;
        case Method::Post: curl_easy_setopt(curl, CURLOPT_POST, 1L); break;
        case Method::Put: curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT"); break;
        case Method::Delete: curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE"); break;
        }
        if (!request.multipart.empty()) {
            set_multipart(request.multipart);
        } else if (request.body) {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
            curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, request.body->c_str());
        } else if (request.method == Method::Post || request.method == Method::Put) {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, 0L);
            curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, "");
        }
    }

    void set_multipart(const std::vector<MultipartPart>& parts) {
        mime = curl_mime_init(curl);
        for (const auto& part : parts) {
            curl_mimepart* field = curl_mime_addpart(mime);
            curl_mime_name(field, part.name.c_str());
            if (part.file_path) {
                curl_mime_filedata(field, part.file_path->c_str());
            } else if (part.shared_data) {
                auto& reader = part_readers.emplace_back(std::make_unique<SharedPartReader>(part.shared_data));
                curl_mime_data_cb(field, static_cast<curl_off_t>(part.shared_data->size()), SharedPartReader::read,
                                  SharedPartReader::seek, nullptr, reader.get());
            } else
                curl_mime_data(field, part.data.data(), part.data.size());
            if (part.file_name) curl_mime_filename(field, part.file_name->c_str());
            if (part.content_type) curl_mime_type(field, part.content_type->c_str());
        }
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    }

    void set_headers(const Request& request) {
        for (const auto& header : request.headers.items())
            headers = curl_slist_append(headers, (header.name + ": " + header.value).c_str());
        // Send bodies at once instead of waiting for a 100 Continue that simple servers never send.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    }
};

CurlTransfer::CurlTransfer(const Request& request, bool follow, std::shared_ptr<TransferPool> pool)
    : BodyStream(request.url), pool_(std::move(pool)), handles_(std::make_unique<Handles>(*pool_)), url_(request.url),
      follow_(follow) {}

CurlTransfer::~CurlTransfer() {
    pool_->remove(*this);
    handles_->release(*pool_, ended_by_libcurl_);
}

std::expected<std::unique_ptr<CurlTransfer>, HttpError>
CurlTransfer::start(const Request& request, const Setup& setup, std::shared_ptr<TransferPool> pool) {
    const ClientSettings& settings = setup.settings;
    const bool follow = setup.follow;
    const bool ahead = setup.ahead;
    std::unique_ptr<CurlTransfer> transfer(new CurlTransfer(request, follow, std::move(pool)));
    Handles& handles = *transfer->handles_;
    CURL* curl = handles.curl;
    if (curl == nullptr) return std::unexpected(HttpError(HttpError::Kind::Build, request.url, "out of memory"));
    curl_easy_setopt(curl, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_SHARE, setup.share);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    use_system_trust_store(curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, transfer->error_buffer_);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, settings.user_agent.c_str());
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, settings.max_redirects);
    if (settings.timeout) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeout->count()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count()));
    if (bypasses_proxy(request)) curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    if (changes_server(request.method)) {
        curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
        transfer->changes_server_ = true;
    } else {
        curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &CurlTransfer::on_send);
        curl_easy_setopt(curl, CURLOPT_PREREQDATA, transfer.get());
    }
    transfer->timeout_ = settings.timeout;
    transfer->connect_timeout_ = settings.connect_timeout;
    transfer->idle_timeout_ = settings.idle_timeout;
    transfer->head_timeout_ = settings.head_timeout;
    transfer->sending_ = request.body.has_value() || !request.multipart.empty();
    transfer->min_bytes_per_second_ = settings.min_bytes_per_second;
    transfer->min_rate_period_ = settings.min_rate_period;
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, transfer.get());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CurlTransfer::on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlTransfer::on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, transfer.get());
    handles.set_headers(request);
    handles.set_method_and_body(request);
    transfer->ahead_ = ahead;
    // Over HTTP/2 a request made ahead waits for a connection it can share rather than open one.
    // Elsewhere libcurl would make it wait for every new connection to show that it cannot
    // multiplex, and a server that closes each connection would then get one request at a time.
    if (ahead && may_multiplex(request.url)) curl_easy_setopt(curl, CURLOPT_PIPEWAIT, 1L);
    if (ahead) {
        transfer->pool_->queue(*transfer);
    } else if (auto added = transfer->pool_->add(*transfer); !added) {
        return std::unexpected(added.error());
    }
    return transfer;
}

// The head is complete at the blank line that ends the final response's headers; a redirect
// that libcurl is about to follow is not final.
size_t CurlTransfer::on_header(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<CurlTransfer*>(user);
    const std::string_view line(data, size * count);
    self->last_activity_ = std::chrono::steady_clock::now(); // not silent, yet no body byte
    if (line.starts_with("HTTP/")) {
        self->headers_.clear(); // a new response (after a redirect or 100 Continue)
        self->headers_.reserve(kUsualHeaderCount);
    } else if (trim(line).empty()) {
        long status = 0;
        curl_easy_getinfo(self->handles_->curl, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200 && !(self->follow_ && is_redirect_class(status))) self->note_head_arrived();
    } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
        self->headers_.add(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
    }
    return size * count;
}

// Keeps one chunk; libcurl holds on to the next one while the transfer is paused.
size_t CurlTransfer::on_body(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<CurlTransfer*>(user);
    self->note_head_arrived(); // a body only ever follows the final head
    self->last_activity_ = std::chrono::steady_clock::now();
    if (!self->consumer_ && !self->pending_.empty()) {
        self->paused_ = true;
        return CURL_WRITEFUNC_PAUSE; // handed again on resuming, counted then
    }
    self->note_activity(size * count);
    if (self->consumer_) return self->consumer_(std::string_view(data, size * count)) ? size * count : 0;
    self->pending_.assign(data, size * count);
    return size * count;
}

// Upload progress counts as activity: a large body may take long before any answer comes. The
// head's time starts once the request is sent (again after each byte, where its size is unknown).
int CurlTransfer::on_progress(void* user, curl_off_t, curl_off_t, curl_off_t upload_total, curl_off_t sent) {
    auto* self = static_cast<CurlTransfer*>(user);
    if (sent != self->sent_) {
        self->note_activity(static_cast<std::uint64_t>(std::max<curl_off_t>(sent - self->sent_, 0)));
        self->sent_ = sent;
        self->head_waited_ = {};
    }
    self->sending_ = upload_total > 0 && sent < upload_total;
    return 0;
}

// A send after the first with no answer's head bytes since is libcurl's resend of a request its
// reused connection broke before any answer (after a redirect or an authentication challenge,
// heads came in between, and libcurl's resend is left alone). On a connection it made anew that
// resend is the one more send; on a reused one it is stopped, and the pool sends it.
int CurlTransfer::on_send(void* user, char*, char*, int, int) {
    auto* self = static_cast<CurlTransfer*>(user);
    long head_bytes = 0;
    long connects = 0;
    curl_easy_getinfo(self->easy(), CURLINFO_HEADER_SIZE, &head_bytes);
    curl_easy_getinfo(self->easy(), CURLINFO_NUM_CONNECTS, &connects);
    const bool resend = self->sends_++ > 0 && head_bytes == self->head_bytes_at_first_send_;
    const bool reused = connects == std::exchange(self->connects_at_last_send_, connects);
    if (self->sends_ == 1) self->head_bytes_at_first_send_ = head_bytes;
    if (!resend || !reused || self->sent_again_) return CURL_PREREQFUNC_OK;
    self->resend_stopped_ = true;
    return CURL_PREREQFUNC_ABORT;
}

bool CurlTransfer::awaits_sending_again(CURLcode result) const {
    return resend_stopped_ || (!changes_server_ && !sent_again_ && dropped_unanswered(result));
}

bool CurlTransfer::dropped_unanswered(CURLcode result) const {
    switch (result) {
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: break;
    default: return false;
    }
    long head_bytes = 0;
    long connects = 0;
    curl_easy_getinfo(easy(), CURLINFO_HEADER_SIZE, &head_bytes);
    curl_easy_getinfo(easy(), CURLINFO_NUM_CONNECTS, &connects);
    return head_bytes == 0 && connects == 0;
}

void CurlTransfer::send_again(std::chrono::steady_clock::duration elapsed) {
    resend_stopped_ = false;
    sent_again_ = true;
    error_buffer_[0] = '\0';
    curl_easy_setopt(easy(), CURLOPT_FRESH_CONNECT, 1L);
    // libcurl's own resend would still count the total from the first start; zero would mean none.
    if (timeout_) {
        const auto left = *timeout_ - std::chrono::ceil<std::chrono::milliseconds>(elapsed);
        curl_easy_setopt(easy(), CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(left.count(), 1)));
    }
}

// The pool asks `ready` between its turns, never from inside libcurl: the moment a watch may read
// the answers made ahead that came in, and start what they call for, unless the awaited answer is
// in (its caller goes first; the watch is told at the next wait).
std::expected<void, HttpError> CurlTransfer::drive(const std::function<bool()>& ready) {
    if (!AnswersAheadWatch::active()) return pool_->drive(*this, ready);
    return pool_->drive(*this, [this, &ready] {
        if (ready() || finished_) return ready();
        AnswersAheadWatch::call_on_arrivals();
        return ready();
    });
}

std::chrono::milliseconds
CurlTransfer::idle_time_left(std::chrono::steady_clock::time_point waiting_since) const {
    using namespace std::chrono;
    const auto quiet_since = std::max(last_activity_, waiting_since);
    return duration_cast<milliseconds>(quiet_since + idle_timeout_ - steady_clock::now());
}

void CurlTransfer::note_activity(std::uint64_t bytes) {
    last_activity_ = std::chrono::steady_clock::now();
    rate_bytes_ += bytes;
}

void CurlTransfer::note_head_arrived() {
    if (std::exchange(head_ready_, true)) return;
    pool_->note_head();
    rate_waited_ = {};
    rate_bytes_ = 0;
}

void CurlTransfer::count_waited(std::chrono::steady_clock::duration waited) {
    if (awaiting_head()) {
        head_waited_ += waited;
    } else if (min_bytes_per_second_ != 0) {
        rate_waited_ += waited;
    }
}

bool CurlTransfer::too_slow() {
    if (awaiting_head()) return head_late_ = head_timeout_.count() != 0 && head_waited_ >= head_timeout_;
    if (min_bytes_per_second_ == 0 || rate_waited_ < min_rate_period_) return false;
    // Over the whole time counted, which may pass the period by the last wait.
    const auto waited_ms = std::chrono::duration_cast<std::chrono::milliseconds>(rate_waited_).count();
    if (rate_bytes_ * 1000 < min_bytes_per_second_ * static_cast<std::uint64_t>(waited_ms)) return true;
    rate_waited_ = {};
    rate_bytes_ = 0;
    return false;
}

CURL* CurlTransfer::easy() const { return handles_->curl; }

bool CurlTransfer::has_time_left(std::chrono::steady_clock::duration elapsed) const {
    const auto spent = std::chrono::ceil<std::chrono::milliseconds>(elapsed);
    return spent < connect_timeout_ && (!timeout_ || spent < *timeout_);
}

void CurlTransfer::keep_time_outs_from_start(std::chrono::steady_clock::duration elapsed) {
    const auto spent = std::chrono::ceil<std::chrono::milliseconds>(elapsed);
    curl_easy_setopt(easy(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>((connect_timeout_ - spent).count()));
    if (timeout_) curl_easy_setopt(easy(), CURLOPT_TIMEOUT_MS, static_cast<long>((*timeout_ - spent).count()));
}

void CurlTransfer::end_stalled(Stall stall) {
    stall_ = stall;
    end_with(CURLE_OPERATION_TIMEDOUT);
}

void CurlTransfer::end_with(CURLcode result) {
    if (ahead_) AnswersAheadWatch::note_arrival();
    finished_ = true;
    result_ = result;
}

// A failure once headers have arrived is a failure of the body.
HttpError CurlTransfer::failure() const {
    if (stall_ == Stall::Idle)
        return failure_of(HttpError::Kind::Timeout, "nothing received for " + duration_text(idle_timeout_));
    if (stall_ == Stall::Slow && head_late_)
        return failure_of(HttpError::Kind::Timeout, "no answer head received within " + duration_text(head_timeout_));
    if (stall_ == Stall::Slow)
        return failure_of(HttpError::Kind::Timeout,
                          fmt::format("fewer than {} bytes per second received over {}", min_bytes_per_second_,
                                      duration_text(min_rate_period_)));
    HttpError::Kind kind = HttpError::Kind::Request;
    switch (result_) {
    case CURLE_OPERATION_TIMEDOUT: kind = HttpError::Kind::Timeout; break;
    case CURLE_TOO_MANY_REDIRECTS: kind = HttpError::Kind::Redirect; break;
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_WRITE_ERROR:
        kind = headers_.items().empty() ? HttpError::Kind::Request : HttpError::Kind::Body;
        break;
    default: break;
    }
    std::string cause = error_buffer_[0] != '\0' ? error_buffer_ : curl_easy_strerror(result_);
    if (auto reason = certificate_refusal_reason(easy(), result_))
        return HttpError::certificate_refused(url_, std::move(cause), UntrustedCertificateError(host(), std::move(*reason)));
    return failure_of(kind, std::move(cause));
}

// The host of the URL last asked for, which a redirect may have changed.
std::string CurlTransfer::host() const {
    const char* effective = nullptr;
    curl_easy_getinfo(easy(), CURLINFO_EFFECTIVE_URL, &effective);
    const auto parsed = url::Url::parse(effective != nullptr ? effective : url_);
    if (!parsed || !parsed->host_str()) return effective != nullptr ? effective : url_;
    return std::string(*parsed->host_str());
}

// The cause keeps libcurl's words; a request that changes the server and went out whole adds
// that it may have taken effect, as it is not sent again.
HttpError CurlTransfer::failure_of(HttpError::Kind kind, std::string cause) const {
    if (changes_server_ && sent_whole()) cause += " (the request was sent in full; the server may have received it)";
    return HttpError(kind, url_, std::move(cause));
}

bool CurlTransfer::sent_whole() const {
    long head_bytes = 0;
    curl_off_t body_bytes = 0;
    curl_off_t body_length = -1;
    curl_easy_getinfo(easy(), CURLINFO_REQUEST_SIZE, &head_bytes);
    curl_easy_getinfo(easy(), CURLINFO_SIZE_UPLOAD_T, &body_bytes);
    curl_easy_getinfo(easy(), CURLINFO_CONTENT_LENGTH_UPLOAD_T, &body_length);
    return head_bytes > 0 && body_bytes >= body_length;
}

std::expected<Response, HttpError> CurlTransfer::receive_head() {
    if (auto driven = drive([this] { return head_ready_; }); !driven) return std::unexpected(driven.error());
    // Once the head is in, a broken transfer is the body's failure, met when the body is read.
    if (finished_ && result_ != CURLE_OK && !head_ready_) return std::unexpected(failure());
    Response response;
    long status = 0;
    curl_easy_getinfo(handles_->curl, CURLINFO_RESPONSE_CODE, &status);
    const char* effective = nullptr;
    curl_easy_getinfo(handles_->curl, CURLINFO_EFFECTIVE_URL, &effective);
    response.status = static_cast<int>(status);
    response.url = effective != nullptr ? effective : url_;
    response.headers = headers_;
    return response;
}

std::expected<void, HttpError> CurlTransfer::finish() {
    if (!consumer_) consumer_ = [](std::string_view) { return true; };
    if (!pending_.empty() && !consumer_(std::exchange(pending_, std::string()))) {
        result_ = CURLE_WRITE_ERROR;
        return std::unexpected(failure());
    }
    if (paused_) pool_->resume(*this);
    if (auto driven = drive([] { return false; }); !driven) return driven;
    if (result_ != CURLE_OK) return std::unexpected(failure());
    return {};
}

std::optional<int> CurlTransfer::head_status() const {
    if (!head_ready_) return std::nullopt;
    long status = 0;
    curl_easy_getinfo(handles_->curl, CURLINFO_RESPONSE_CODE, &status);
    return static_cast<int>(status);
}

std::string CurlTransfer::redirect_url() const {
    const char* location = nullptr;
    curl_easy_getinfo(handles_->curl, CURLINFO_REDIRECT_URL, &location);
    return location != nullptr ? location : "";
}

std::optional<std::uint64_t> CurlTransfer::content_length() const {
    curl_off_t length = -1;
    curl_easy_getinfo(handles_->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length < 0) return std::nullopt;
    return static_cast<std::uint64_t>(length);
}

std::expected<std::optional<std::string>, HttpError> CurlTransfer::next_chunk() {
    // Hands the held-back data to on_body straight away.
    if (pending_.empty() && paused_) pool_->resume(*this);
    if (auto driven = drive([this] { return !pending_.empty(); }); !driven) return std::unexpected(driven.error());
    if (!pending_.empty()) return std::optional<std::string>(std::exchange(pending_, std::string()));
    if (result_ != CURLE_OK) return std::unexpected(failure());
    return std::optional<std::string>();
}

} // namespace platform::http::detail
