#include "platform/zip/windowed_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::zip {
namespace {

// Large enough that a typical source member and its header arrive together, small enough that
// many archives read at once stay light.
constexpr std::uint64_t kWindowBytes = 64 * 1024;
// The window at the end of the file, which opening the archive reads: its end record and, for
// archives of a few dozen members, its whole central directory. Larger directories are read on
// through whole windows.
constexpr std::uint64_t kTailBytes = 16 * 1024;

// Reads at `offset` until `size` bytes, the end of the file or an error; answers the count, or
// -1 on an error. Callers ask only for bytes the file had when opened, so a short read is the
// file having shrunk since.
std::int64_t pread_fully(int fd, char* buffer, std::uint64_t size, std::uint64_t offset) {
    std::uint64_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::uint64_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

// Window buffers given back by closed files, for the next ones: a fresh buffer costs a page
// fault per page at its first read, more than the read itself when many archives are opened in
// turn. A few are kept, shared by every thread.
class SpareWindows {
public:
    std::unique_ptr<char[]> take() {
        {
            const std::lock_guard lock(mutex_);
            if (!spare_.empty()) {
                auto buffer = std::move(spare_.back());
                spare_.pop_back();
                return buffer;
            }
        }
        return std::make_unique_for_overwrite<char[]>(kWindowBytes);
    }
    void give_back(std::unique_ptr<char[]> buffer) {
        const std::lock_guard lock(mutex_);
        if (spare_.size() < kMostSpare) spare_.push_back(std::move(buffer));
    }

private:
    static constexpr std::size_t kMostSpare = 32;
    std::mutex mutex_;
    std::vector<std::unique_ptr<char[]>> spare_;
};

// Never destroyed: an archive closed while the process ends still gives its buffers back.
SpareWindows& spare_windows() {
    static auto* spare = new SpareWindows;
    return *spare;
}

WindowedFile& file_of(voidpf stream) { return *static_cast<WindowedFile*>(stream); }

voidpf ZCALLBACK open_cb(voidpf, const void* file, int) { return const_cast<void*>(file); }
uLong ZCALLBACK read_cb(voidpf, voidpf stream, void* buffer, uLong size) {
    return static_cast<uLong>(file_of(stream).read(buffer, size));
}
uLong ZCALLBACK write_cb(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T ZCALLBACK tell_cb(voidpf, voidpf stream) { return file_of(stream).tell(); }
long ZCALLBACK seek_cb(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    return file_of(stream).seek(static_cast<std::int64_t>(offset), origin) ? 0 : -1;
}
// The descriptor belongs to the reader, which closes it.
int ZCALLBACK close_cb(voidpf, voidpf) { return 0; }
int ZCALLBACK error_cb(voidpf, voidpf stream) { return file_of(stream).failed() ? 1 : 0; }

} // namespace

WindowedFile::WindowedFile(int fd) : fd_(fd) {
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && st.st_size > 0) size_ = static_cast<std::uint64_t>(st.st_size);
}

WindowedFile::~WindowedFile() {
    if (fd_ >= 0) ::close(fd_);
    for (Window& w : windows_)
        if (w.bytes) spare_windows().give_back(std::move(w.bytes));
}

const WindowedFile::Window* WindowedFile::window_holding(std::uint64_t offset) {
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        const Window& w = windows_[i];
        if (offset >= w.start && offset < w.start + w.size) {
            recent_ = i;
            return &w;
        }
    }
    // The one used less recently gives way: one window follows the members, the other the
    // central directory that minizip reads again for each member it opens.
    recent_ = 1 - recent_;
    Window& w = windows_[recent_];
    // Near the end the window ends with the file, so the end record's search, which steps
    // backwards from there, is served by one read.
    const std::uint64_t tail_start = size_ > kTailBytes ? size_ - kTailBytes : 0;
    const std::uint64_t start =
        offset >= tail_start ? tail_start : std::min(offset, size_ > kWindowBytes ? size_ - kWindowBytes : 0);
    const std::uint64_t wanted = std::min(kWindowBytes, size_ - std::min(size_, start));
    if (!w.bytes) w.bytes = spare_windows().take();
    const std::int64_t n = pread_fully(fd_, w.bytes.get(), wanted, start);
    w.start = start;
    w.size = n < 0 ? 0 : static_cast<std::uint64_t>(n);
    if (n < 0) failed_ = true;
    if (offset < w.start || offset >= w.start + w.size) return nullptr;
    return &w;
}

std::uint64_t WindowedFile::copy_out(char* out, std::uint64_t offset, std::uint64_t size) {
    std::uint64_t done = 0;
    while (done < size && offset + done < size_) {
        const std::uint64_t at = offset + done;
        // A large read goes straight into the caller's buffer rather than through a window.
        if (size - done >= kWindowBytes) {
            const std::int64_t n = pread_fully(fd_, out + done, std::min(size - done, size_ - at), at);
            if (n < 0) failed_ = true;
            if (n > 0) done += static_cast<std::uint64_t>(n);
            break;
        }
        const Window* w = window_holding(at);
        if (w == nullptr) break;
        const std::uint64_t n = std::min(size - done, w->start + w->size - at);
        std::memcpy(out + done, w->bytes.get() + (at - w->start), n);
        done += n;
    }
    return done;
}

bool WindowedFile::read_at(std::uint64_t offset, void* buffer, std::uint64_t size) {
    return copy_out(static_cast<char*>(buffer), offset, size) == size;
}

std::uint64_t WindowedFile::read(void* buffer, std::uint64_t size) {
    // minizip reads its headers a byte or two at a time: those come straight from the window
    // last used.
    const Window& recent = windows_[recent_];
    if (position_ >= recent.start && size <= recent.size && position_ - recent.start <= recent.size - size) {
        std::memcpy(buffer, recent.bytes.get() + (position_ - recent.start), size);
        position_ += size;
        return size;
    }
    const std::uint64_t done = copy_out(static_cast<char*>(buffer), position_, size);
    position_ += done;
    return done;
}

bool WindowedFile::seek(std::int64_t offset, int origin) {
    std::int64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
        base = static_cast<std::int64_t>(position_);
    } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
        base = static_cast<std::int64_t>(size_);
    } else if (origin != ZLIB_FILEFUNC_SEEK_SET) {
        return false;
    }
    if (base + offset < 0) return false;
    position_ = static_cast<std::uint64_t>(base + offset);
    return true;
}

zlib_filefunc64_def WindowedFile::callbacks() {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = open_cb;
    functions.zread_file = read_cb;
    functions.zwrite_file = write_cb;
    functions.ztell64_file = tell_cb;
    functions.zseek64_file = seek_cb;
    functions.zclose_file = close_cb;
    functions.zerror_file = error_cb;
    functions.opaque = nullptr;
    return functions;
}

} // namespace platform::zip
