/*
 * Sets up an empty local index on disk. The JSON text comes from a default `IndexJson` and is
 * ready before the file system is touched; then the root directory is created, and after it the
 * file inside it. Failures go through `init_failure`, which wraps the inner error without a hint.
 */
#include "core/operations/index/index_init.hpp"

#include "core/index/index_file_urls.hpp"
#include "core/index/index_files.hpp"
#include "core/index/index_init_error.hpp"
#include "core/operations/log_targets.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/log/progress.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace bundra::operations {
namespace {

using index::IndexInitError;
using platform::fs::FsIoError;

std::unexpected<IndexError> init_failure(IndexInitError error) {
    return std::unexpected(IndexError(platform::make_error<IndexInitError>(std::move(error)), std::nullopt));
}

} // namespace

std::expected<void, IndexError> index_init(std::string_view index_root) {
    platform::log::log_progress(log_targets::index_init, "Creating", "index");
    const std::string text = index::serialize_index_json(index::IndexJson{});
    if (auto created = platform::fs::fs_create_dir_all(index_root); !created)
        return init_failure(IndexInitError::WriteFailure{std::move(created.error())});

    const std::string path = platform::fs::join(index_root, index::kIndexJsonName);
    // `O_EXCL` with `O_CREAT` makes the test for an existing file and its creation one atomic
    // step: two runs at once cannot both succeed, and an existing file is neither opened nor
    // truncated. The umask narrows the mode 0666.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Copied at once, because later calls may overwrite `errno`.
        const int code = errno;
        if (code == EEXIST) return init_failure(IndexInitError::AlreadyExists{});
        return init_failure(IndexInitError::WriteFailure{
            FsIoError(FsIoError::Kind::CreateFile, path, platform::IoError::from_errno(code))});
    }
    platform::fs::File file(fd);
    if (auto written = file.write_all(text); !written) {
        // The file is this run's own: an index with a half-written `index.json` would not open.
        ::unlink(path.c_str());
        return init_failure(IndexInitError::WriteFailure{FsIoError(FsIoError::Kind::WriteFile, path, written.error())});
    }
    return {};
}

} // namespace bundra::operations
