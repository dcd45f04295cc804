/*
 * Copies input into the caller's buffer from memory or an open file, answering how many bytes
 * arrived.
 */
#include "platform/json/byte_source.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace platform::json {

std::expected<std::size_t, ErrorPtr> MemorySource::read(std::span<char> buffer) {
    const std::size_t count = std::min(buffer.size(), bytes_.size());
    std::memcpy(buffer.data(), bytes_.data(), count);
    bytes_.remove_prefix(count);
    return count;
}

std::expected<std::size_t, ErrorPtr> FileSource::read(std::span<char> buffer) {
    auto count = file_.read(buffer);
    if (!count) return std::unexpected(make_error<MessageError>(count.error().to_string()));
    // The limit itself is allowed: with 10 bytes left, a read of 10 passes and leaves 0, and a
    // further byte fails.
    if (*count > left_)
        return std::unexpected(
            make_error<MessageError>("file is larger than the limit of " + std::to_string(limit_) + " bytes"));
    left_ -= *count;
    return *count;
}

} // namespace platform::json
