#pragma once

#include "platform/fs/temp_dir.hpp"

#include <string>
#include <string_view>

namespace bundra::config::testing {

// A temporary directory that tests fill with small files; paths are given relative to it.
class FileTree {
public:
    FileTree();

    const std::string& root() const { return dir_.path(); }
    std::string path(std::string_view relative) const;
    // Creates missing parent directories.
    std::string write(std::string_view relative, std::string_view content) const;
    std::string mkdir(std::string_view relative) const;
    void symlink(std::string_view target, std::string_view relative_link) const;

private:
    platform::fs::TempDir dir_;
};

// Changes the working directory for the life of the guard.
class ScopedCurrentDir {
public:
    explicit ScopedCurrentDir(const std::string& dir);
    ~ScopedCurrentDir();
    ScopedCurrentDir(const ScopedCurrentDir&) = delete;
    ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

private:
    std::string previous_;
};

} // namespace bundra::config::testing
