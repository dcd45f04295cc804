#include "platform/fs/file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <span>
#include <sys/mman.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform::fs {
namespace {

// Below the least a buffer is likely served from memory already in use. Past the most, the pages
// are left to the read: a file whose size promised more than it holds costs no memory it never fills.
constexpr std::size_t kLeastPrefaultedBytes = 64 * 1024;
constexpr std::size_t kMostPrefaultedBytes = 16 * 1024 * 1024;

// The whole pages of a fresh buffer are mapped in one call rather than one fault each, which
// costs half as much where every fault exits to the hypervisor. Only a hint: a kernel without it
// leaves the faults to the copy.
void prefault(std::string& text) {
    if (text.size() < kLeastPrefaultedBytes || text.size() > kMostPrefaultedBytes) return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(text.data()) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(text.data()) + text.size()) & ~(page - 1);
#ifdef MADV_POPULATE_WRITE
    if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#endif
}

} // namespace

Metadata Metadata::from_stat(const struct stat& st) {
    Metadata m;
    if (S_ISREG(st.st_mode))
        m.type = Type::File;
    else if (S_ISDIR(st.st_mode))
        m.type = Type::Directory;
    else if (S_ISLNK(st.st_mode))
        m.type = Type::Symlink;
    m.size = static_cast<std::uint64_t>(st.st_size);
    m.mode = st.st_mode & 07777;
    m.modified = st.st_mtim;
    return m;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

void File::start_writeback() const {
    if (fd_ >= 0) (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

int File::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

std::expected<std::size_t, IoError> File::read(std::span<char> buffer) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return std::unexpected(IoError::last_os_error());
    }
}

std::expected<std::string, IoError> File::read_to_end(std::uint64_t max_bytes) {
    // Read straight into the text, sized by the file's length when it has one (a file can still
    // grow or shrink while it is read: the loop goes on to the end it finds). The size is only a
    // hint: never reserve more than the bound allows.
    struct stat st {};
    const std::uint64_t expected_size =
        ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) ? std::min<std::uint64_t>(st.st_size, max_bytes) : 0;
    // Grown without zero-filling: every byte kept is one `read` wrote.
    const auto grow_to = [&](std::string& text, std::size_t size) {
        text.resize_and_overwrite(size, [](char*, std::size_t n) { return n; });
    };
    std::string content;
    grow_to(content, expected_size > 0 ? static_cast<std::size_t>(expected_size) + 1 : 65536);
    prefault(content);
    std::size_t filled = 0;
    for (;;) {
        if (filled == content.size()) grow_to(content, content.size() * 2);
        auto n = read(std::span<char>(content.data() + filled, content.size() - filled));
        if (!n) return std::unexpected(n.error());
        if (*n == 0) {
            content.resize(filled);
            return content;
        }
        if (*n > max_bytes - filled)
            return std::unexpected(IoError::with_message(
                ErrorKind::InvalidData, "file is larger than the limit of " + std::to_string(max_bytes) + " bytes"));
        filled += *n;
    }
}

std::expected<bool, IoError> File::rest_is(std::string_view expected) {
    // Enough of a file of another length is read to tell.
    char piece[16384];
    for (;;) {
        auto n = read(std::span<char>(piece, std::min(sizeof piece, expected.size() + 1)));
        if (!n) return std::unexpected(n.error());
        if (*n == 0) return expected.empty();
        if (*n > expected.size() || std::string_view(piece, *n) != expected.substr(0, *n)) return false;
        expected.remove_prefix(*n);
    }
}

std::expected<void, IoError> File::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(IoError::last_os_error());
        }
        if (n == 0) return std::unexpected(IoError::with_message(ErrorKind::WriteZero, "failed to write whole buffer"));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::expected<std::uint64_t, IoError> File::seek(std::uint64_t position) {
    const off_t at = ::lseek(fd_, static_cast<off_t>(position), SEEK_SET);
    if (at < 0) return std::unexpected(IoError::last_os_error());
    return static_cast<std::uint64_t>(at);
}

std::expected<Metadata, IoError> File::metadata() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return std::unexpected(IoError::last_os_error());
    return Metadata::from_stat(st);
}

std::expected<void, IoError> File::sync() {
    if (::fsync(fd_) != 0) return std::unexpected(IoError::last_os_error());
    return {};
}

} // namespace platform::fs
