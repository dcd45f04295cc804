#include "core/env/installed_files_flush.hpp"

#include "platform/error/io_error.hpp"
#include "platform/fs/file.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace bundra::env {
namespace {

using platform::fs::FsIoError;

// `dir` (relative to `at`) opened for real, as `syncfs` needs (a held directory may be a path
// descriptor), then its file system flushed.
std::expected<void, FsIoError> sync_file_system_of(int at, const char* dir, const std::string& path) {
    const platform::fs::File opened(::openat(at, dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened.is_open() || ::syncfs(opened.fd()) != 0)
        return std::unexpected(FsIoError(FsIoError::Kind::WriteFile, path, platform::IoError::last_os_error()));
    return {};
}

} // namespace

std::expected<void, FsIoError> flush_installed_files(EnvManifestStage& stage) {
    if (!stage.holds_lib()) return sync_file_system_of(AT_FDCWD, stage.env().root.c_str(), stage.env().root);
    auto lib = stage.held_lib();
    if (!lib) return std::unexpected(std::move(lib.error()));
    return sync_file_system_of((*lib)->fd(), ".", (*lib)->path());
}

} // namespace bundra::env
