#pragma once

#include "platform/error/io_error.hpp"
#include "platform/fs/file.hpp"

#include <expected>

namespace platform::fs {

// Files this thread wrote, their writeback started (`File::start_writeback`), held open until
// their writes are waited for, so that the wait finds most of them done and needs no second
// open. A few dozen at most are held: past that, the oldest is waited for and closed at once.
void hold_until_written(File file);

// Waits until the writes of every file this thread holds have left for the device (the flush of
// a later write puts them on it), then closes them. Reports the first failure since the last
// call; every file is closed either way.
std::expected<void, IoError> wait_for_held_files();

} // namespace platform::fs
