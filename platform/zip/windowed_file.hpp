#pragma once

#include <minizip/ioapi.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::zip {

// An archive file read through one descriptor with positioned reads, for minizip's reader: a
// seek only moves a position kept here, and reads are served from two windows of the file read
// ahead (one following the members, one the central directory), so a member's headers and data
// usually cost less than one `pread` between them. Its size is taken once, when opened. Not
// shared between threads.
class WindowedFile {
public:
    explicit WindowedFile(int fd);
    // The same with the file's size known (another descriptor of a file already opened).
    WindowedFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    WindowedFile(const WindowedFile&) = delete;
    WindowedFile& operator=(const WindowedFile&) = delete;
    ~WindowedFile();

    int fd() const { return fd_; }
    std::uint64_t size() const { return size_; }
    // Reads up to `size` bytes at the current position and moves it past them; fewer only at
    // the end of the file or on an error (`failed` then says so).
    std::uint64_t read(void* buffer, std::uint64_t size);
    // Exactly `size` bytes at `offset`, without moving the position; false when the file ends
    // first or the read fails.
    bool read_at(std::uint64_t offset, void* buffer, std::uint64_t size);
    bool seek(std::int64_t offset, int origin);
    std::uint64_t tell() const { return position_; }
    bool failed() const { return failed_; }

    // The callbacks minizip reads through; `unzOpen2_64` is given this object as its "path".
    static zlib_filefunc64_def callbacks();

private:
    struct Window {
        std::unique_ptr<char[]> bytes; // room for a whole window, taken from the spare ones at first use
        std::uint64_t start = 0;
        std::uint64_t size = 0; // bytes that hold the file from `start`
    };

    // The window holding `offset`, read in when neither does; none past the end or on an error.
    const Window* window_holding(std::uint64_t offset);
    std::uint64_t copy_out(char* out, std::uint64_t offset, std::uint64_t size);

    int fd_;
    std::uint64_t size_ = 0; // when opened
    std::uint64_t position_ = 0;
    bool failed_ = false;
    std::array<Window, 2> windows_;
    std::size_t recent_ = 0;
};

} // namespace platform::zip
