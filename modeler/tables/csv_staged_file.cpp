/*
 * Replaces a target file in one step: the bytes go to a temporary file in the target's directory,
 * which is then renamed onto the target. write_file_staged runs the sequence of create, write and
 * persist, and StagedTempFile owns the descriptor and the file on disk until the rename succeeds.
 * Staging beside the target matters because rename cannot cross file systems.
 */
#include "modeler/tables/csv_staged_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <utility>

#include <fmt/format.h>

namespace quarve::tables {

namespace {

// Keeps names apart that one process makes at the same clock reading. Relaxed order is enough, as
// only the distinct values matter.
std::atomic<std::uint64_t> staged_name_counter{0};

constexpr std::size_t write_buffer_size = 8192;
constexpr int name_attempts = 16;

// A write may take only part of the bytes: with 4 of 10 written, the view shrinks to the last 6
// and the loop goes on.
std::expected<void, platform::IoError> write_fully(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(platform::IoError::last_os_error());
        }
        // Without this return the view would stay as it is and the loop could spin forever.
        if (written == 0) return std::unexpected(platform::IoError::from_kind(platform::ErrorKind::WriteZero));
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

} // namespace

// The source is left with descriptor -1 and marked persisted, so its destructor neither closes nor
// unlinks what the new object now owns.
StagedTempFile::StagedTempFile(StagedTempFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)),
      persisted_(std::exchange(other.persisted_, true)) {}

StagedTempFile::~StagedTempFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!persisted_) ::unlink(path_.c_str());
}

std::expected<void, platform::IoError> StagedTempFile::write_all(std::string_view bytes) {
    // A small payload fits the buffer and goes out in one write at the flush; a payload the
    // buffer cannot hold is written directly.
    if (bytes.size() < write_buffer_size) {
        std::string buffer(bytes);
        return write_fully(descriptor_, buffer);
    }
    return write_fully(descriptor_, bytes);
}

std::expected<void, platform::IoError> StagedTempFile::persist(const std::filesystem::path& target) {
    if (std::rename(path_.c_str(), target.c_str()) != 0) return std::unexpected(platform::IoError::last_os_error());
    // Set only after a successful rename; after a failed one the destructor still removes the
    // staged file.
    persisted_ = true;
    return {};
}

std::string staged_temp_file_name() {
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    // Keeps the part below one second: 5'000'000'123 becomes 123. A clock before the epoch gives
    // 0, so no minus sign enters the name.
    long long sub_second = nanos < 0 ? 0 : nanos % 1'000'000'000;
    return fmt::format(".quarve-grid-{}-{}-{}.csv.tmp", ::getpid(), sub_second,
                       staged_name_counter.fetch_add(1, std::memory_order_relaxed));
}

std::expected<StagedTempFile, platform::IoError> create_staged_temp_file(const std::filesystem::path& directory,
                                                                         std::optional<mode_t> mode) {
    std::filesystem::path base = directory;
    // An absolute path lets the later rename and unlink find the staged file even if the working
    // directory changes in between.
    if (base.is_relative()) {
        std::error_code error;
        std::filesystem::path current = std::filesystem::current_path(error);
        if (error) return std::unexpected(platform::IoError::from_errno(error.value()));
        base = current / base;
    }
    for (int attempt = 1;; ++attempt) {
        std::filesystem::path path = base / staged_temp_file_name();
        // O_EXCL makes open fail with EEXIST when the name exists, so a file already there is not
        // opened or overwritten.
        int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode.value_or(0666));
        if (descriptor >= 0) {
            // Ownership starts here, so a failing fchmod closes and removes the file on return.
            StagedTempFile staged(descriptor, std::move(path));
            // open() reduces the bits by the umask; an existing target's bits carry over exactly.
            if (mode && ::fchmod(descriptor, *mode) != 0) return std::unexpected(platform::IoError::last_os_error());
            return staged;
        }
        if (errno != EEXIST || attempt == name_attempts) return std::unexpected(platform::IoError::last_os_error());
    }
}

std::expected<StagedTempFile, platform::IoError> create_staged_temp_file_for(const std::filesystem::path& target) {
    std::filesystem::path directory = target.parent_path();
    if (directory.empty()) directory = ".";
    std::optional<mode_t> mode;
    struct stat status {};
    // The mask drops the file type and keeps the mode bits: 0100640 becomes 0640. For a missing
    // target mode stays empty.
    if (::stat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode)) mode = status.st_mode & 07777;
    return create_staged_temp_file(directory, mode);
}

std::expected<void, platform::IoError> write_file_staged(const std::filesystem::path& target, std::string_view bytes) {
    auto staged = create_staged_temp_file_for(target);
    if (!staged) return std::unexpected(staged.error());
    // On any failure below the staged file is removed as it goes out of scope.
    auto written = staged->write_all(bytes);
    if (!written) return written;
    return staged->persist(target);
}

} // namespace quarve::tables
