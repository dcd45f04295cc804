/*
 * Words the failure of one JSON request, by the stage it reached: sending, status, reading the
 * body or parsing. Messages include the cause's own text, and source() hands out the same cause as
 * an object.
 */
#include "core/index/json_fetch_error.hpp"

#include "platform/http/status_text.hpp"

#include <fmt/format.h>

namespace bundra::index {

std::string JsonFetchError::message() const {
    if (const auto* e = std::get_if<Request>(&variant()))
        return fmt::format("HTTP request to `{}` failed: {}", e->url, e->source.message());
    if (const auto* e = std::get_if<BadHttpStatus>(&variant()))
        return fmt::format("HTTP request to `{}` returned status {}", e->url, platform::http::status_text(e->status));
    if (const auto* e = std::get_if<Body>(&variant()))
        return fmt::format("failed to read HTTP response body from `{}`: {}", e->url, e->source.message());
    // The three tests above leave only JsonParse, so this std::get cannot throw.
    const auto& parse = std::get<JsonParse>(variant());
    return fmt::format("failed to parse JSON from `{}`: {}", parse.url, parse.source.message());
}

const platform::Error* JsonFetchError::source() const {
    if (const auto* e = std::get_if<Request>(&variant())) return &e->source;
    if (const auto* e = std::get_if<Body>(&variant())) return &e->source;
    if (const auto* e = std::get_if<JsonParse>(&variant())) return &e->source;
    // A bad status is a complete answer from the server, with no underlying error to point to.
    return nullptr;
}

} // namespace bundra::index
