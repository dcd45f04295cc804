#pragma once

#include "platform/fs/file.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace platform::fs {

// Writes a file through a temporary sibling that is renamed over the target on commit, so a
// reader never sees a half-written file and a failed write leaves the old one intact. The
// target's permission bits are kept. Without commit, the temporary file is removed.
// Failures are reported as `WriteFile` with the target path.
class AtomicFileWriter {
public:
    static std::expected<AtomicFileWriter, FsIoError> open(std::string_view target);

    AtomicFileWriter(AtomicFileWriter&& other) noexcept
        : target_(std::move(other.target_)), temp_(std::exchange(other.temp_, {})), file_(std::move(other.file_)) {}
    AtomicFileWriter& operator=(AtomicFileWriter&&) = delete;
    ~AtomicFileWriter();

    std::expected<void, FsIoError> write(std::string_view bytes);
    std::expected<void, FsIoError> commit();

private:
    AtomicFileWriter(std::string target, std::string temp, File file)
        : target_(std::move(target)), temp_(std::move(temp)), file_(std::move(file)) {}
    FsIoError fail(IoError error) const;

    std::string target_;
    std::string temp_;
    File file_;
};

// Replaces the whole content of `target` atomically.
std::expected<void, FsIoError> fs_write_atomic(std::string_view target, std::string_view bytes);

// `fs_write_atomic` for a user's file: a symbolic link at `target` stays a link and its target gets
// the content, when that target lies inside one of `allowed_roots`; otherwise nothing is written
// (see `follow_links_within`). Failures name `target` as given.
std::expected<void, FsIoError> fs_write_atomic_through_links(std::string_view target, std::string_view bytes,
                                                             std::span<const std::string> allowed_roots);

} // namespace platform::fs
