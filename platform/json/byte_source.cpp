#include "platform/json/byte_source.hpp"

#include <algorithm>
#include <cstring>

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
    return *count;
}

} // namespace platform::json
