#pragma once

#include "platform/fs/file.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <expected>
#include <string>
#include <utility>

namespace bundra::project {

// The file a downloaded archive is written to: a new file of a unique name in this thread's
// temporary area (a sync's stage), open for writing until `close`, and removed with the value.
// One file rather than a directory holding it: an install makes and removes no directory for
// its download.
class KparDownloadFile {
public:
    static std::expected<KparDownloadFile, platform::fs::FsIoError> create();

    KparDownloadFile(KparDownloadFile&& other) noexcept
        : path_(std::exchange(other.path_, {})), file_(std::move(other.file_)) {}
    KparDownloadFile& operator=(KparDownloadFile&& other) noexcept;
    KparDownloadFile(const KparDownloadFile&) = delete;
    KparDownloadFile& operator=(const KparDownloadFile&) = delete;
    ~KparDownloadFile();

    const std::string& path() const { return path_; }
    platform::fs::File& file() { return file_; }
    // Done writing: the descriptor is closed, the file stays until the value goes.
    void close() { file_ = platform::fs::File(); }

private:
    KparDownloadFile(std::string path, platform::fs::File file) : path_(std::move(path)), file_(std::move(file)) {}
    void remove() noexcept;

    std::string path_;
    platform::fs::File file_;
};

} // namespace bundra::project
