#pragma once

#include "platform/error/io_error.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace platform::fs {

// What a status query reports about one file.
struct Metadata {
    enum class Type { File, Directory, Symlink, Other };
    Type type = Type::Other;
    std::uint64_t size = 0;
    std::uint32_t mode = 0; // permission bits
    struct timespec modified {};

    bool is_file() const { return type == Type::File; }
    bool is_dir() const { return type == Type::Directory; }
    static Metadata from_stat(const struct stat& st);
};

// An open file descriptor, closed when the value goes away.
class File {
public:
    File() = default;
    explicit File(int fd) : fd_(fd) {}
    File(File&& other) noexcept : fd_(other.release()) {}
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    int fd() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    int release();

    // Reads up to buffer.size() bytes; 0 at the end of the file.
    std::expected<std::size_t, IoError> read(std::span<char> buffer);
    // Fails with `InvalidData` once the file yields more than `max_bytes`, so a hostile file cannot
    // make us hold more than that.
    std::expected<std::string, IoError> read_to_end(std::uint64_t max_bytes = UINT64_MAX);
    // Whether the rest of the file is exactly `expected`, read piece by piece: nothing the size
    // of the file is held.
    std::expected<bool, IoError> rest_is(std::string_view expected);
    std::expected<void, IoError> write_all(std::string_view bytes);
    std::expected<std::uint64_t, IoError> seek(std::uint64_t position);
    std::expected<Metadata, IoError> metadata() const;
    std::expected<void, IoError> sync();
    // Starts writing what was written to the disk without waiting, so that a flush of the whole
    // file system later finds it under way. Only a hint: nothing is reported.
    void start_writeback() const;

private:
    int fd_ = -1;
};

} // namespace platform::fs
