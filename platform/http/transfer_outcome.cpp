#include "platform/http/transfer_outcome.hpp"

#include "platform/text/ascii.hpp"

#include <chrono>

namespace platform::http::detail {

namespace {

// The kernel retries a connection whose first attempt went unanswered after one second; no
// connection that was answered at once takes nearly as long to a server that keeps up.
constexpr std::chrono::microseconds kRetriedConnect{900'000};

bool refused_or_reset(CURLcode result) {
    switch (result) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING: return true;
    default: return false;
    }
}

// How long the transfer took to have its new connection, when it made one.
std::optional<std::chrono::microseconds> new_connection_after(CURL* easy) {
    long connects = 0;
    curl_off_t connect_time = 0;
    curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects);
    curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connect_time);
    if (connects == 0 || connect_time <= 0) return std::nullopt;
    return std::chrono::microseconds(connect_time);
}

// Only an answer that is not an error tells: many servers that keep their connections close one
// after an error (Python's `http.server` after a 404), and a lock meets 404s as a matter of course.
bool answer_closes(CURL* easy, const Headers& headers) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400) return false;
    long version = 0;
    curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version);
    if (version == CURL_HTTP_VERSION_1_0) return true;
    const auto connection = headers.get("Connection");
    return connection && text::equals_ascii_lowercase(*connection, "close");
}

bool multiplexed(CURL* easy) {
    long version = 0;
    curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version);
    return version == CURL_HTTP_VERSION_2_0 || version == CURL_HTTP_VERSION_3;
}

std::optional<std::chrono::steady_clock::duration> first_byte_after(CURL* easy) {
    curl_off_t first_byte = 0;
    if (curl_easy_getinfo(easy, CURLINFO_STARTTRANSFER_TIME_T, &first_byte) != CURLE_OK || first_byte <= 0)
        return std::nullopt;
    return std::chrono::microseconds(first_byte);
}

} // namespace

TransferOutcome outcome_of(CURL* easy, const Headers& headers, CURLcode result, bool others_open) {
    TransferOutcome outcome;
    const auto connected_after = new_connection_after(easy);
    const bool retried = connected_after && *connected_after >= kRetriedConnect;
    outcome.overload_sign = retried || (others_open && refused_or_reset(result));
    if (!outcome.overload_sign) outcome.connected_after = connected_after;
    outcome.closes_connections = result == CURLE_OK && answer_closes(easy, headers);
    outcome.multiplexed = multiplexed(easy);
    if (result == CURLE_OK && !outcome.overload_sign) outcome.first_byte_after = first_byte_after(easy);
    return outcome;
}

} // namespace platform::http::detail
