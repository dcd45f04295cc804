/*
 * Keeps a per-thread queue of files whose writeback has begun, and waits for them oldest first. A
 * wait's failure is stored beside the queue rather than returned, so one met while adding a file
 * surfaces only in the final wait. That call must run on the same thread as the additions.
 */
#include "platform/fs/written_files.hpp"

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <optional>
#include <utility>

namespace platform::fs {
namespace {

// Enough for the writeback of the oldest to be done by the time it is waited for.
constexpr std::size_t kMostHeldFiles = 32;

struct HeldFiles {
    std::deque<File> files;
    std::optional<IoError> failure;
};

HeldFiles& held_files() {
    thread_local HeldFiles held;
    return held;
}

// Offset 0 with length 0 covers the file to its end. Taking the file by value closes it on return,
// whatever the result.
void wait_for(HeldFiles& held, File file) {
    int result = 0;
    do
        result = ::sync_file_range(file.fd(), 0, 0,
                                   SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    while (result != 0 && errno == EINTR);
    if (result != 0 && !held.failure) held.failure = IoError::last_os_error();
}

} // namespace

void hold_until_written(File file) {
    file.start_writeback();
    HeldFiles& held = held_files();
    held.files.push_back(std::move(file));
    // The 33rd file pushes out the first, so 32 remain open.
    if (held.files.size() <= kMostHeldFiles) return;
    File oldest = std::move(held.files.front());
    held.files.pop_front();
    wait_for(held, std::move(oldest));
}

std::expected<void, IoError> wait_for_held_files() {
    HeldFiles& held = held_files();
    while (!held.files.empty()) {
        File file = std::move(held.files.front());
        held.files.pop_front();
        wait_for(held, std::move(file));
    }
    // Taking the failure out leaves the next batch to start without it.
    if (auto failure = std::exchange(held.failure, std::nullopt)) return std::unexpected(std::move(*failure));
    return {};
}

} // namespace platform::fs
