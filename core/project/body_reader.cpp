/*
 * Serves a response body as a pull-style byte source: leftover bytes of the held chunk go out
 * first, and the stream is asked for more only when they run out. Dropping the stream marks the
 * end, whether the body finished or failed.
 */
#include "core/project/body_reader.hpp"

#include <algorithm>
#include <cstring>

namespace bundra::project {

namespace {

platform::IoError receive_failure(const platform::http::HttpError& error) {
    std::string text = error.message();
    if (const platform::Error* cause = error.source()) text += ": " + cause->message();
    return platform::IoError::with_message(platform::ErrorKind::Other, std::move(text));
}

} // namespace

std::expected<std::size_t, platform::IoError> BodyReader::read(std::span<char> buffer) {
    // Answered before the stream is touched, so this 0 does not mean the body has ended.
    if (buffer.empty()) return 0;
    while (position_ == chunk_.size()) {
        if (!stream_) return 0;
        auto next = stream_->next_chunk();
        if (!next || !*next) {
            // Clearing the chunk and position together keeps them equal, so a later read enters
            // the loop, finds no stream and answers 0.
            stream_.reset();
            chunk_.clear();
            position_ = 0;
            if (!next) return std::unexpected(receive_failure(next.error()));
            return 0;
        }
        chunk_ = std::move(**next); // an empty chunk is passed over
        position_ = 0;
    }
    // With a 10-byte chunk and a 4-byte buffer, successive reads return 4, 4 and 2.
    const std::size_t count = std::min(buffer.size(), chunk_.size() - position_);
    std::memcpy(buffer.data(), chunk_.data() + position_, count);
    position_ += count;
    return count;
}

} // namespace bundra::project
