#pragma once

#include "platform/json/byte_source.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace platform::json::testing {

// Hands out its text a few bytes at a time, so every buffer boundary is crossed, and can fail
// after a given number of bytes.
class ChunkedSource final : public ByteSource {
public:
    ChunkedSource(std::string text, std::size_t chunk, std::size_t fail_after = std::string::npos)
        : text_(std::move(text)), chunk_(chunk), fail_after_(fail_after) {}

    std::expected<std::size_t, ErrorPtr> read(std::span<char> buffer) override {
        if (offset_ >= fail_after_) return std::unexpected(make_error<MessageError>("disk on fire"));
        const std::size_t count = std::min({buffer.size(), chunk_, text_.size() - offset_, fail_after_ - offset_});
        std::memcpy(buffer.data(), text_.data() + offset_, count);
        offset_ += count;
        return count;
    }

private:
    std::string text_;
    std::size_t chunk_;
    std::size_t fail_after_;
    std::size_t offset_ = 0;
};

} // namespace platform::json::testing
