#pragma once

#include "platform/error/error.hpp"
#include "platform/fs/file.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

namespace platform::json {

// Where the reader pulls its bytes from: a file, an archive member, memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills the front of `buffer`; 0 means the end of the input.
    virtual std::expected<std::size_t, ErrorPtr> read(std::span<char> buffer) = 0;
    // The whole input when it already lies in memory, so the reader can use it in place.
    virtual std::optional<std::string_view> contiguous() const { return std::nullopt; }
};

// Bytes already in memory; the caller keeps them alive while the source is read.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::expected<std::size_t, ErrorPtr> read(std::span<char> buffer) override;
    std::optional<std::string_view> contiguous() const override { return bytes_; }

private:
    std::string_view bytes_;
};

// An open file, read from its current offset. A read failure shows the operating-system text;
// more than `max_bytes` from the file is a failure too.
class FileSource final : public ByteSource {
public:
    explicit FileSource(fs::File& file, std::uint64_t max_bytes = UINT64_MAX)
        : file_(file), limit_(max_bytes), left_(max_bytes) {}
    std::expected<std::size_t, ErrorPtr> read(std::span<char> buffer) override;

private:
    fs::File& file_;
    std::uint64_t limit_;
    std::uint64_t left_;
};

} // namespace platform::json
