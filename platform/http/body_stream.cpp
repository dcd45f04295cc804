/*
 * Drains a body chunk by chunk under a byte limit, and replays a held body as at most one chunk,
 * then its failure, then the end.
 */
#include "platform/http/body_stream.hpp"

#include <utility>

namespace platform::http {

std::expected<std::string, HttpError> BodyStream::read_to_end(std::uint64_t max_bytes) {
    std::string body;
    for (;;) {
        auto chunk = next_chunk();
        if (!chunk) return std::unexpected(chunk.error());
        if (!*chunk) return body;
        // Counted after content decoding: a small compressed body can stand for a huge one.
        if ((*chunk)->size() > max_bytes - body.size()) return std::unexpected(body_too_large(url_, max_bytes));
        // The check above keeps `body.size()` at or below `max_bytes`, so its subtraction never
        // wraps.
        body.append(**chunk);
    }
}

std::expected<std::optional<std::string>, HttpError> HeldBodyStream::next_chunk() {
    if (body_ && !body_->empty()) return std::exchange(body_, std::nullopt);
    body_.reset();
    // Cleared as it is reported, so a further call gives the end of the body.
    if (failure_) return std::unexpected(*std::exchange(failure_, std::nullopt));
    return std::nullopt;
}

HttpError body_too_large(std::string url, std::uint64_t max_bytes) {
    return HttpError::body_over_limit(std::move(url), max_bytes);
}

} // namespace platform::http
