#pragma once

#include "platform/fs/file.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/http/body_spool.hpp"

#include <expected>
#include <optional>
#include <string>
#include <utility>

namespace bundra::project {

// The file a downloaded archive is written to: a new file of a unique name in this thread's
// temporary area (a sync's stage), open for writing until `close`, and removed with the value.
// One file rather than a directory holding it: an install makes and removes no directory for
// its download. Or a download's unnamed spool taken over as it is, reached through its
// descriptor (`/proc/self/fd/N`), which the value keeps open: it goes when the value does.
class KparDownloadFile {
public:
    static std::expected<KparDownloadFile, platform::fs::FsIoError> create();
    // None where the system cannot reopen a descriptor by name (no `/proc`): the spool stays.
    static std::optional<KparDownloadFile> adopt(platform::http::BodySpool& spool);

    KparDownloadFile(KparDownloadFile&& other) noexcept
        : path_(std::exchange(other.path_, {})), parent_(std::move(other.parent_)), file_(std::move(other.file_)),
          named_(other.named_) {}
    KparDownloadFile& operator=(KparDownloadFile&& other) noexcept;
    KparDownloadFile(const KparDownloadFile&) = delete;
    KparDownloadFile& operator=(const KparDownloadFile&) = delete;
    ~KparDownloadFile();

    const std::string& path() const { return path_; }
    // Where the members extracted from the archive go: the temporary area it was made for.
    const std::string& temp_parent() const { return parent_; }
    platform::fs::File& file() { return file_; }
    // Done writing: a named file's descriptor is closed, the file stays until the value goes.
    void close() {
        if (named_) file_ = platform::fs::File();
    }

private:
    KparDownloadFile(std::string path, std::string parent, platform::fs::File file, bool named)
        : path_(std::move(path)), parent_(std::move(parent)), file_(std::move(file)), named_(named) {}
    void remove() noexcept;

    std::string path_;
    std::string parent_;
    platform::fs::File file_;
    bool named_ = true;
};

} // namespace bundra::project
