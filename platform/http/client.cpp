#include "platform/http/client.hpp"

#include "platform/url/redact.hpp"
#include "platform/url/url.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <atomic>
#include <curl/curl.h>
#include <mutex>

namespace platform::http {

struct Client::State {
    ClientSettings settings;
    CURLSH* share = nullptr;
    // One handle kept for the client's requests: a fresh handle per request costs its buffers,
    // its internal multi handle and that handle's wake-up socket pair, which dominated a run of
    // many small index requests. A request made while it is in use (from a body sink, or from
    // another thread) gets a handle of its own.
    CURL* kept = nullptr;
    std::atomic<bool> kept_in_use = false;
    ~State() {
        if (kept != nullptr) curl_easy_cleanup(kept);
        if (share != nullptr) curl_share_cleanup(share);
    }
};

namespace {

void global_init_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// What one transfer collects while libcurl runs it.
struct Transfer {
    CURL* curl = nullptr;
    Response response;
    const BodySink* sink = nullptr;
    const StartSink* start = nullptr;
    bool started = false;
    bool sink_refused = false;
    std::uint64_t max_body_bytes = 0;
    bool body_too_large = false;
};

ResponseStart response_start(CURL* curl) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    ResponseStart start{static_cast<int>(status)};
    if (length >= 0) start.content_length = static_cast<std::uint64_t>(length);
    return start;
}

// The start sink first, once, then the body sink.
bool pass_to_sinks(Transfer& transfer, std::string_view chunk) {
    if (!transfer.started) {
        transfer.started = true;
        if (transfer.start != nullptr && *transfer.start && !(*transfer.start)(response_start(transfer.curl)))
            return false;
    }
    return (*transfer.sink)(chunk);
}

// Redirects that libcurl follows never reach the body callback, so this is the final status.
bool is_success_status(CURL* curl) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status >= 200 && status <= 299;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        transfer->response.headers.clear(); // a new response (after a redirect or 100 Continue)
    } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
        transfer->response.headers.add(std::string(trim(line.substr(0, colon))),
                                       std::string(trim(line.substr(colon + 1))));
    }
    return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::string_view chunk(data, size * count);
    if (transfer->sink == nullptr) {
        // Counted after decoding: a small compressed body can stand for a huge one.
        if (chunk.size() > transfer->max_body_bytes - transfer->response.body.size()) {
            transfer->body_too_large = true;
            return 0;
        }
        transfer->response.body.append(chunk);
    } else if (!is_success_status(transfer->curl)) {
        // A streaming caller wants the content it asked for; an error page is read and dropped,
        // so that it can never pass for that content (nor trip the caller's size limit).
    } else if (!pass_to_sinks(*transfer, chunk)) {
        transfer->sink_refused = true;
        return 0;
    }
    return size * count;
}

// A part's bytes handed to libcurl piece by piece, so that it never copies them whole.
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

// The handle of one exchange with what its options point to. The client's kept handle is
// borrowed when it is free and handed back reset, so it holds no pointer into this exchange.
struct EasyHandle {
    CURL* curl = nullptr;
    std::atomic<bool>* borrowed_flag = nullptr;
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;
    std::vector<std::unique_ptr<SharedPartReader>> part_readers;

    EasyHandle(CURL*& kept, std::atomic<bool>& kept_in_use) {
        if (!kept_in_use.exchange(true)) {
            if (kept == nullptr) kept = curl_easy_init();
            if (kept != nullptr) {
                curl = kept;
                borrowed_flag = &kept_in_use;
                return;
            }
            kept_in_use = false;
        }
        curl = curl_easy_init();
    }
    EasyHandle(const EasyHandle&) = delete;
    EasyHandle& operator=(const EasyHandle&) = delete;
    ~EasyHandle() {
        if (borrowed_flag != nullptr) {
            curl_easy_reset(curl);
            *borrowed_flag = false;
        } else {
            curl_easy_cleanup(curl);
        }
        curl_mime_free(mime);
        curl_slist_free_all(headers);
    }
};

void set_method_and_body(EasyHandle& easy, const Request& request) {
    CURL* curl = easy.curl;
    switch (request.method) {
    case Method::Get: break;
    case Method::Head: curl_easy_setopt(curl, CURLOPT_NOBODY, 1L); break;
    case Method::Post: curl_easy_setopt(curl, CURLOPT_POST, 1L); break;
    case Method::Put: curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT"); break;
    case Method::Delete: curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE"); break;
    }
    if (!request.multipart.empty()) {
        easy.mime = curl_mime_init(curl);
        for (const auto& part : request.multipart) {
            curl_mimepart* field = curl_mime_addpart(easy.mime);
            curl_mime_name(field, part.name.c_str());
            if (part.file_path) {
                curl_mime_filedata(field, part.file_path->c_str());
            } else if (part.shared_data) {
                auto& reader = easy.part_readers.emplace_back(std::make_unique<SharedPartReader>(part.shared_data));
                curl_mime_data_cb(field, static_cast<curl_off_t>(part.shared_data->size()), SharedPartReader::read,
                                  SharedPartReader::seek, nullptr, reader.get());
            } else
                curl_mime_data(field, part.data.data(), part.data.size());
            if (part.file_name) curl_mime_filename(field, part.file_name->c_str());
            if (part.content_type) curl_mime_type(field, part.content_type->c_str());
        }
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, easy.mime);
    } else if (request.body) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, request.body->c_str());
    } else if (request.method == Method::Post || request.method == Method::Put) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, 0L);
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, "");
    }
}

void set_headers(EasyHandle& easy, const Request& request) {
    for (const auto& header : request.headers.items())
        easy.headers = curl_slist_append(easy.headers, (header.name + ": " + header.value).c_str());
    // Send bodies at once instead of waiting for a 100 Continue that simple servers never send.
    easy.headers = curl_slist_append(easy.headers, "Expect:");
    curl_easy_setopt(easy.curl, CURLOPT_HTTPHEADER, easy.headers);
}

HttpError::Kind failure_kind(CURLcode code, const Transfer& transfer) {
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return HttpError::Kind::Timeout;
    case CURLE_TOO_MANY_REDIRECTS: return HttpError::Kind::Redirect;
    case CURLE_WRITE_ERROR: return transfer.sink_refused ? HttpError::Kind::BodyRejected : HttpError::Kind::Body;
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_BAD_CONTENT_ENCODING:
        return transfer.response.headers.items().empty() ? HttpError::Kind::Request : HttpError::Kind::Body;
    default: return HttpError::Kind::Request;
    }
}

std::string failure_cause(CURLcode code, const Transfer& transfer, const char* error_buffer) {
    if (transfer.body_too_large)
        return "response body is larger than the limit of " + std::to_string(transfer.max_body_bytes) + " bytes";
    return error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
}

bool is_redirect_status(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool carries_credentials(const Request& request) {
    if (request.carries_credentials || request.headers.get("Authorization")) return true;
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
    const bool to_get = status == 303 || ((status == 301 || status == 302) && request.method == Method::Post);
    if (to_get && request.method != Method::Head) {
        request.method = Method::Get;
        request.body.reset();
        request.multipart.clear();
    }
}

} // namespace

std::optional<std::string> Headers::get(std::string_view name) const {
    for (const auto& header : items_) {
        if (equal_ignoring_case(header.name, name)) return header.value;
    }
    return std::nullopt;
}

std::expected<Client, HttpError> Client::build(ClientSettings settings) {
    global_init_once();
    auto state = std::make_shared<State>();
    state->settings = std::move(settings);
    state->share = curl_share_init();
    if (state->share == nullptr) return std::unexpected(HttpError(HttpError::Kind::Build, "", "out of memory"));
    curl_share_setopt(state->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(state->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(state->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    return Client(std::move(state));
}

std::uint64_t ClientSettings::default_max_body_bytes() { return QUARVE_MAX_HTTP_BODY_BYTES; }

const ClientSettings& Client::settings() const { return state_->settings; }

std::expected<Response, HttpError> Client::send(const Request& request) const {
    return perform(request, nullptr, nullptr);
}

std::expected<Response, HttpError> Client::send_streaming(const Request& request, const BodySink& sink,
                                                          const StartSink& start) const {
    return perform(request, &sink, &start);
}

std::expected<Response, HttpError> Client::perform(const Request& request, const BodySink* sink,
                                                   const StartSink* start) const {
    if (state_->settings.follow_redirects && carries_credentials(request))
        return perform_checking_redirects(request, sink, start);
    return perform_once(request, sink, start, state_->settings.follow_redirects, nullptr);
}

// A request with credentials follows each redirect only after checking where it points, so
// neither a header, a body nor URL user information reaches another origin.
std::expected<Response, HttpError> Client::perform_checking_redirects(Request request, const BodySink* sink,
                                                                      const StartSink* start) const {
    const std::string first_url = request.url;
    for (long hops = 0;; ++hops) {
        std::string target;
        auto response = perform_once(request, sink, start, false, &target);
        if (!response || !is_redirect_status(response->status) || target.empty()) return response;
        if (hops >= state_->settings.max_redirects)
            return std::unexpected(HttpError(HttpError::Kind::Redirect, first_url, "too many redirects"));
        const auto from = url::Url::parse(request.url);
        const auto to = url::Url::parse(target);
        if (!from || !to || !same_origin(*from, *to))
            return std::unexpected(HttpError(HttpError::Kind::Redirect, first_url,
                                             "a request carrying credentials is not redirected to another origin (" +
                                                 url::redact_url_userinfo(target) + ")"));
        retarget(request, response->status, std::move(target));
    }
}

std::expected<Response, HttpError> Client::perform_once(const Request& request, const BodySink* sink,
                                                        const StartSink* start, bool follow,
                                                        std::string* redirect_to) const {
    EasyHandle easy(state_->kept, state_->kept_in_use);
    if (easy.curl == nullptr) return std::unexpected(HttpError(HttpError::Kind::Build, request.url, "out of memory"));
    const ClientSettings& settings = state_->settings;
    CURL* curl = easy.curl;
    char error_buffer[CURL_ERROR_SIZE] = {};
    Transfer transfer;
    transfer.curl = curl;
    transfer.sink = sink;
    transfer.start = start;
    transfer.max_body_bytes = settings.max_body_bytes;

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_SHARE, state_->share);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, settings.user_agent.c_str());
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, settings.max_redirects);
    if (settings.timeout) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeout->count()));
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    set_headers(easy, request);
    set_method_and_body(easy, request);

    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK)
        return std::unexpected(
            HttpError(failure_kind(code, transfer), request.url, failure_cause(code, transfer, error_buffer)));
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    const char* effective = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    transfer.response.status = static_cast<int>(status);
    transfer.response.url = effective != nullptr ? effective : request.url;
    if (redirect_to != nullptr) {
        const char* location = nullptr;
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
        if (location != nullptr) *redirect_to = location;
    }
    return std::move(transfer.response);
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
