#pragma once

#include "platform/fs/fs_io_error.hpp"
#include "platform/fs/held_dir.hpp"

#include <cstdint>
#include <ctime>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace bundra::env {

// The clocks as a check of installed entries reads them when it begins, in nanoseconds.
struct ClockReading {
    // The wall clock as the kernel dates file changes (its coarse clock): whatever changes once it
    // was read bears this time or a later one, unless the clock is set back.
    std::int64_t wall = 0;
    // The wall clock less the clock counting from boot: it falls when the wall clock is set back.
    std::int64_t offset = 0;
    std::string boot{}; // this boot's identifier; empty where the system does not tell it
};

ClockReading read_clock();

// The mark an environment keeps of the last whole check of its installed entries: the clocks as
// that check began, when every entry in `lib` that `env.toml` recorded was found sound (read
// whole, or unchanged since the mark before). It lives in the environment directory, and only a
// sync that checked every entry writes it; other writers of `env.toml` leave it alone.
inline constexpr std::string_view kEntryCheckMarkName = ".entries-checked";

std::string format_entry_check_mark(const ClockReading& mark);
// Nothing unless `text` is exactly what `format_entry_check_mark` writes.
std::optional<ClockReading> parse_entry_check_mark(std::string_view text);

// The time before which an entry's times show it unchanged since `mark` was made, judged at `now`.
// Nothing where the mark cannot be trusted: made in another boot (or either boot unknown), or
// dated ahead of the clock. A wall clock set back since lowers it by as much, so that a change
// made meanwhile is not dated before it.
std::optional<std::int64_t> mark_in_force(const ClockReading& mark, const ClockReading& now);

// Whether a file time `at` shows a change made before `mark`, whatever the file system's
// granularity: a time that could be a later one rounded down does not (a whole second could be
// two, on FAT), and neither does an equal one.
bool time_predates(const timespec& at, std::int64_t mark);

// The mark in the open environment directory `env_dir`; nothing where it is missing, no regular
// file, unreadable or damaged.
std::optional<ClockReading> read_entry_check_mark(int env_dir);
// Replaces the mark in the held environment directory at `root`.
std::expected<void, platform::fs::FsIoError> write_entry_check_mark(const platform::fs::HeldDir& env_dir,
                                                                    std::string_view root, const ClockReading& mark);

} // namespace bundra::env
