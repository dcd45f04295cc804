#pragma once

#include "platform/error/io_error.hpp"

#include <algorithm>
#include <cstddef>
#include <expected>
#include <span>
#include <string_view>

namespace bundra::project {

// Reads a text held elsewhere in place; it must not outlive that text.
class MemorySourceReader {
public:
    explicit MemorySourceReader(std::string_view text) : rest_(text) {}

    std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) {
        const std::size_t count = std::min(buffer.size(), rest_.size());
        std::copy_n(rest_.data(), count, buffer.data());
        rest_.remove_prefix(count);
        return count;
    }

private:
    std::string_view rest_;
};

} // namespace bundra::project
