/*
 * Owns the file behind a download, either created under a unique name or taken over from a spool.
 * `named_` tells them apart: only a named file is unlinked.
 */
#include "core/project/kpar_download_file.hpp"

#include "platform/fs/descriptor_path.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/temp_dir.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace bundra::project {

std::expected<KparDownloadFile, platform::fs::FsIoError> KparDownloadFile::create() {
    // Named as the temporary directories are, so whatever clears those clears it too.
    std::string parent = platform::fs::default_temp_parent();
    std::string pattern = platform::fs::join(parent, ".tmpXXXXXX");
    // Replaces the X's in `pattern` in place, so afterwards it holds the real file name.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    // Reported as the download's temporary directory always was: callers and users know that text.
    if (fd < 0)
        return std::unexpected(
            platform::fs::FsIoError(platform::fs::FsIoError::Kind::MkTempDir, platform::IoError::last_os_error()));
    return KparDownloadFile(std::move(pattern), std::move(parent), platform::fs::File(fd), true);
}

std::optional<KparDownloadFile> KparDownloadFile::adopt(platform::http::BodySpool& spool) {
    std::string path = platform::fs::descriptor_path(spool.file().fd());
    // Tested before `release_file`, so a refusal leaves the spool whole for the caller to replay.
    if (::access(path.c_str(), R_OK) != 0) return std::nullopt;
    return KparDownloadFile(std::move(path), platform::fs::default_temp_parent(), std::move(spool).release_file(),
                            false);
}

KparDownloadFile& KparDownloadFile::operator=(KparDownloadFile&& other) noexcept {
    if (this != &other) {
        // Must run while `path_` still names the old file, which would otherwise stay on disk.
        remove();
        // Leaves the source's path empty, so its destructor unlinks nothing.
        path_ = std::exchange(other.path_, {});
        parent_ = std::move(other.parent_);
        file_ = std::move(other.file_);
        named_ = other.named_;
    }
    return *this;
}

KparDownloadFile::~KparDownloadFile() { remove(); }

void KparDownloadFile::remove() noexcept {
    if (named_ && !path_.empty()) ::unlink(path_.c_str());
    path_.clear();
}

} // namespace bundra::project
