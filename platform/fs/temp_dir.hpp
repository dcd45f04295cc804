#pragma once

#include "platform/fs/fs_io_error.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace platform::fs {

// A new, empty directory named ".tmp" and six random characters, removed with everything in
// it when the value goes away.
class TempDir {
public:
    // In the system's temporary directory ($TMPDIR, else /tmp), or in `parent` when given.
    static std::expected<TempDir, FsIoError> create(std::string_view parent = {});

    TempDir(TempDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    TempDir& operator=(TempDir&& other) noexcept;
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::string& path() const { return path_; }
    // Keeps the directory on disk and hands its path over.
    std::string release();

private:
    explicit TempDir(std::string path) : path_(std::move(path)) {}
    void remove() noexcept;

    std::string path_;
};

// The system's temporary directory.
std::string system_temp_dir();

} // namespace platform::fs
