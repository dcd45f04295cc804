#pragma once

#include "platform/fs/file.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace bundra::env {

// An opened file or directory to flush, and its path for the error.
struct FlushTarget {
    platform::fs::File opened;
    std::string path;
    bool is_dir = false;
};

// The files and directories of copies to flush one by one, gathered until more than `most` are
// met. At most `held_most` are held open at once: past that, those held are flushed and closed as
// the gathering goes on (a low limit of open files then costs the flushes of a gathering that
// ends with more than `most`). Another sync may replace a copy meanwhile and remove the one met:
// what is gone since needs no flush of ours.
class CopyFlushTargets {
public:
    explicit CopyFlushTargets(std::size_t most, std::size_t held_most = SIZE_MAX)
        : most_(most), held_most_(held_most) {}

    bool too_many() const { return too_many_; }
    // Those gathered and not flushed yet.
    std::vector<FlushTarget>& targets() { return targets_; }

    // `opened`, a directory, with everything below it; only a failure to list or flush stops it.
    std::expected<void, platform::fs::FsIoError> gather_dir(platform::fs::File opened, std::string path, int depth);
    std::expected<void, platform::fs::FsIoError> add(FlushTarget target);
    // Flushes and closes those held.
    std::expected<void, platform::fs::FsIoError> flush_held();

private:
    std::expected<void, platform::fs::FsIoError> gather_entry(int dir, const std::string& name, unsigned char type,
                                                              const std::string& dir_path, int depth);

    std::size_t most_;
    std::size_t held_most_;
    std::size_t gathered_ = 0;
    std::vector<FlushTarget> targets_;
    bool too_many_ = false;
    std::unique_ptr<char[]> listing_{};
};

// `target` put on the disk: a file's data, a directory's names. A file system that keeps nothing
// to flush says so, which is no failure.
std::expected<void, platform::fs::FsIoError> flush_target(const FlushTarget& target);

// The failure of flushing (or gathering) `path`.
platform::fs::FsIoError flush_failure(const std::string& path, int error);

// `openat` below `dir` without following a link, retried on an interrupt.
int open_no_follow(int dir, const char* name, int flags);

} // namespace bundra::env
