#pragma once

#include "platform/http/http_error.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace platform::http {

// The body of a response that has not been read yet, handed out chunk by chunk as it arrives.
// Nothing is received before a chunk is asked for, beyond what the transport already holds.
class BodyStream {
public:
    virtual ~BodyStream() = default;

    // The next chunk (libcurl's are never empty), none at the end of the body, or the failure to
    // receive it.
    virtual std::expected<std::optional<std::string>, HttpError> next_chunk() = 0;

    // The rest of the body in memory, refused once it would grow past `max_bytes`.
    std::expected<std::string, HttpError> read_to_end(std::uint64_t max_bytes);

protected:
    // `url` names the request in a size refusal.
    explicit BodyStream(std::string url) : url_(std::move(url)) {}

private:
    std::string url_;
};

// A body that arrived whole before it was asked for, handed out as one chunk, then the failure
// that ended its transfer, if any.
class HeldBodyStream final : public BodyStream {
public:
    HeldBodyStream(std::string url, std::string body, std::optional<HttpError> failure)
        : BodyStream(std::move(url)), body_(std::move(body)), failure_(std::move(failure)) {}

    std::expected<std::optional<std::string>, HttpError> next_chunk() override;

private:
    std::optional<std::string> body_;
    std::optional<HttpError> failure_;
};

// The refusal of a body held in memory that would grow past `max_bytes`.
HttpError body_too_large(std::string url, std::uint64_t max_bytes);

} // namespace platform::http
