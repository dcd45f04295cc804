#pragma once

#include "platform/fs/file.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <cstddef>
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
// met. Another sync may replace a copy meanwhile and remove the one met: what is gone since
// needs no flush of ours.
class CopyFlushTargets {
public:
    explicit CopyFlushTargets(std::size_t most) : most_(most) {}

    bool too_many() const { return too_many_; }
    std::vector<FlushTarget>& targets() { return targets_; }

    // `opened`, a directory, with everything below it; only a failure to list stops it.
    std::expected<void, platform::fs::FsIoError> gather_dir(platform::fs::File opened, std::string path, int depth);
    void add(FlushTarget target);

private:
    std::expected<void, platform::fs::FsIoError> gather_entry(int dir, const std::string& name, unsigned char type,
                                                              const std::string& dir_path, int depth);

    std::size_t most_;
    std::vector<FlushTarget> targets_;
    bool too_many_ = false;
    std::unique_ptr<char[]> listing_{};
};

// The failure of flushing (or gathering) `path`.
platform::fs::FsIoError flush_failure(const std::string& path, int error);

// `openat` below `dir` without following a link, retried on an interrupt.
int open_no_follow(int dir, const char* name, int flags);

} // namespace bundra::env
