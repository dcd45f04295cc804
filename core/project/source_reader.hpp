#pragma once

#include "platform/error/io_error.hpp"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

namespace bundra::project {

// Copies and digests of sources move through one buffer of this size.
inline constexpr std::size_t kSourceBufferSize = 8192;

// A reader of one source file's bytes: fills at most the buffer and answers the count, 0 at the
// end. A short count does not mean the end.
template <class R>
concept SourceReader = requires(R& reader, std::span<char> buffer) {
    { reader.read(buffer) } -> std::same_as<std::expected<std::size_t, platform::IoError>>;
};

// Where a copied source goes; `platform::fs::File` is one.
template <class W>
concept ByteSink = requires(W& sink, std::string_view bytes) {
    { sink.write_all(bytes) } -> std::same_as<std::expected<void, platform::IoError>>;
};

// Moves every byte of `reader` into `destination` and answers the count. An interrupted read is
// tried again; any other failure of either side ends the copy with that error.
template <SourceReader R, ByteSink W>
std::expected<std::uint64_t, platform::IoError> copy_source(R& reader, W& destination) {
    std::array<char, kSourceBufferSize> buffer;
    std::uint64_t total = 0;
    for (;;) {
        auto count = reader.read(buffer);
        if (!count) {
            if (count.error().kind() == platform::ErrorKind::Interrupted) continue;
            return std::unexpected(count.error());
        }
        if (*count == 0) return total;
        if (auto written = destination.write_all(std::string_view(buffer.data(), *count)); !written)
            return std::unexpected(written.error());
        total += *count;
    }
}

} // namespace bundra::project
