#pragma once

#include "platform/fs/file.hpp"
#include "platform/http/body_stream.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::http {

// A response body received ahead of need, kept in an unnamed temporary file rather than in
// memory: nobody else can open it, and the system removes it when it is closed, also when the
// process is killed, so nothing received ahead outlives the client.
class BodySpool {
public:
    // In `dir`, else in the system's temporary directory. None when no such file can be made;
    // the request is then simply not made ahead.
    static std::optional<BodySpool> create(const std::string& dir = {});

    // False when the bytes could not be kept.
    bool append(std::string_view chunk);
    std::uint64_t size() const { return size_; }
    // Hands the bytes over from the start in blocks until `consumer` refuses one; false when
    // they could not be read back.
    bool replay(const std::function<bool(std::string_view)>& consumer) const;
    // Up to `most` bytes from `at` (none past the end); none when they could not be read back.
    std::optional<std::string> read_at(std::uint64_t at, std::size_t most) const;
    // The file itself, with the bytes in it; the file goes when the descriptor is closed.
    const fs::File& file() const { return file_; }
    fs::File release_file() && { return std::move(file_); }

private:
    explicit BodySpool(fs::File file) : file_(std::move(file)) {}

    fs::File file_;
    std::uint64_t size_ = 0;
};

// A body received ahead into a spool, handed out block by block as if it were arriving, then the
// failure that ended its transfer, if any. The spool goes with the stream.
class SpooledBodyStream final : public BodyStream {
public:
    SpooledBodyStream(std::string url, BodySpool spool, std::optional<HttpError> failure)
        : BodyStream(url), url_(std::move(url)), spool_(std::move(spool)), failure_(std::move(failure)) {}

    std::expected<std::optional<std::string>, HttpError> next_chunk() override;

private:
    std::string url_;
    std::optional<BodySpool> spool_;
    std::uint64_t at_ = 0;
    std::optional<HttpError> failure_;
};

// The failure to read back a body kept in a spool.
HttpError unreadable_spool(std::string url);

} // namespace platform::http
