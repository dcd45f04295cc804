#include "platform/http/client.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <curl/curl.h>
#include <mutex>

namespace platform::http {

struct Client::State {
    ClientSettings settings;
    CURLSH* share = nullptr;
    ~State() {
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

struct EasyHandle {
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;
    std::vector<std::unique_ptr<SharedPartReader>> part_readers;
    ~EasyHandle() {
        curl_mime_free(mime);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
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
    EasyHandle easy;
    if (easy.curl == nullptr) return std::unexpected(HttpError(HttpError::Kind::Build, request.url, "out of memory"));
    const ClientSettings& settings = state_->settings;
    CURL* curl = easy.curl;
    char error_buffer[CURL_ERROR_SIZE] = {};
    Transfer transfer;
    transfer.curl = curl;
    transfer.sink = sink;
    transfer.start = start;

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_SHARE, state_->share);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, settings.user_agent.c_str());
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, settings.follow_redirects ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, settings.max_redirects);
    if (settings.timeout) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeout->count()));
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    set_headers(easy, request);
    set_method_and_body(easy, request);

    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) {
        const std::string cause = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
        return std::unexpected(HttpError(failure_kind(code, transfer), request.url, cause));
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    const char* effective = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    transfer.response.status = static_cast<int>(status);
    transfer.response.url = effective != nullptr ? effective : request.url;
    return std::move(transfer.response);
}

std::expected<Client, HttpError> build_http_client() {
    return Client::build(ClientSettings{std::string(user_agent), true, 10, std::nullopt});
}

std::expected<Client, HttpError> build_probe_http_client() {
    return Client::build(ClientSettings{std::string(user_agent), false, 0, std::chrono::seconds(30)});
}

} // namespace platform::http
