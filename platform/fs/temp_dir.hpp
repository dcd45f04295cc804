#pragma once

#include "platform/fs/fs_io_error.hpp"

#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace platform::fs {

// A new, empty directory named ".tmp" and six random characters, removed with everything in
// it when the value goes away.
class TempDir {
public:
    // In `parent` when given, else in this thread's temporary area (see `TempDirArea`), else in
    // the system's temporary directory ($TMPDIR, else /tmp).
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

// Where this thread's temporary directories go when no parent is named: its innermost area, else
// the system's temporary directory. Work handed to another thread names it as the parent there.
std::string default_temp_parent();

// While a value lives, the temporary directories this thread makes without naming a parent go
// into `dir` instead of the system's temporary directory: a task that may be killed keeps them
// where it can find and remove them on its next run (a sync, in its environment's stage). Areas
// nest; the innermost applies.
class TempDirArea {
public:
    explicit TempDirArea(std::string dir);
    // The directory is made by `make` when this thread first asks for one, so that work which
    // never needs it makes none; an empty path from `make` leaves the work to the outer area.
    explicit TempDirArea(std::function<std::string()> make);
    TempDirArea(const TempDirArea&) = delete;
    TempDirArea& operator=(const TempDirArea&) = delete;
    ~TempDirArea();

private:
    friend std::string default_temp_parent();
    const std::string& dir();

    std::string dir_;
    std::function<std::string()> make_;
    TempDirArea* outer_;
};

} // namespace platform::fs
