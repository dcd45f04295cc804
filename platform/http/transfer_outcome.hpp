#pragma once

#include "platform/http/client.hpp"

#include <curl/curl.h>

#include <chrono>
#include <optional>

namespace platform::http::detail {

// What an ended transfer tells of how its server copes with the transfers sent to it together.
struct TransferOutcome {
    // The kernel had to retry its connection (the server's accept queue was full), or its
    // connection was refused or reset while others to the same origin were open.
    bool overload_sign = false;
    // The server answered HTTP/1.0 or closed the connection after an answer that was not an
    // error: each request costs it a new one.
    bool closes_connections = false;
    // It was answered over HTTP/2 or later: its connection carries other transfers at once.
    bool multiplexed = false;
    // How long after its start it had a new connection, when it made one.
    std::optional<std::chrono::steady_clock::duration> connected_after;
    // How long after its start the first byte of its answer came, when it was answered.
    std::optional<std::chrono::steady_clock::duration> first_byte_after;
};

// `others_open`: other transfers to the same origin were under way when it ended.
TransferOutcome outcome_of(CURL* easy, const Headers& headers, CURLcode result, bool others_open);

} // namespace platform::http::detail
