/*
 * Moves a file or directory tree by renaming it, and falls back to copying and then deleting the
 * source when the two paths lie on different filesystems. The copy walks directories recursively,
 * and the first failure stops it, leaving what was already copied in place. Deletion comes last,
 * so the kind of error tells a caller whether the target is already complete.
 */
#include "core/project/dir_copy_recursive.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

namespace bundra::project {
namespace {

using platform::fs::FsIoError;
using Kind = FsIoError::Kind;

std::expected<void, FsIoError> copy_entries(std::string_view source, std::string_view target) {
    const auto read_dir_failure = [source](const std::error_code& code) {
        return FsIoError(Kind::ReadDir, std::string(source), platform::IoError::from_errno(code.value()));
    };
    std::error_code code;
    std::filesystem::directory_iterator entries(std::string(source), code);
    if (code) return std::unexpected(read_dir_failure(code));
    for (const std::filesystem::directory_iterator end; entries != end; entries.increment(code)) {
        if (code) return std::unexpected(read_dir_failure(code));
        // The entry's own type is taken without following links, so a symbolic link to a directory
        // goes to the file copy instead of being descended into, which also keeps a link cycle
        // from recursing forever.
        const auto type = entries->symlink_status(code).type();
        if (code) return std::unexpected(read_dir_failure(code));
        const std::string from = entries->path().string();
        const std::string to = platform::fs::join(target, entries->path().filename().string());
        if (type == std::filesystem::file_type::directory) {
            if (auto copied = copy_dir_recursive(from, to); !copied) return copied;
        } else if (auto copied = platform::fs::fs_copy_file(from, to); !copied) {
            return std::unexpected(std::move(copied.error()));
        }
    }
    // A failed increment turns the iterator into the end iterator, so the loop stops as if
    // finished; without this check a partly listed directory would pass for a full copy.
    if (code) return std::unexpected(read_dir_failure(code));
    return {};
}

std::expected<void, FsIoError> move_across_devices(std::string_view source, std::string_view target) {
    auto metadata = platform::fs::fs_metadata(source);
    if (!metadata) return std::unexpected(std::move(metadata.error()));
    if (metadata->is_dir()) {
        if (auto copied = copy_dir_recursive(source, target); !copied) return copied;
        return platform::fs::fs_remove_dir(source);
    }
    if (auto copied = platform::fs::fs_copy_file(source, target); !copied)
        return std::unexpected(std::move(copied.error()));
    return platform::fs::fs_remove_file(source);
}

} // namespace

std::expected<void, FsIoError> dir_copy_recursive(std::string_view source, std::string_view target) {
    if (std::rename(std::string(source).c_str(), std::string(target).c_str()) == 0) return {};
    // EXDEV means rename cannot cross filesystems; any other failure is final and no copy is
    // attempted.
    if (errno != EXDEV)
        return std::unexpected(
            FsIoError(Kind::Move, std::string(source), std::string(target), platform::IoError::last_os_error()));
    return move_across_devices(source, target);
}

bool source_left_after_copy(const FsIoError& error) {
    // Removal runs only after the copy has succeeded, so these kinds mean the target is whole
    // while the source may be partly gone.
    return error.kind() == Kind::RmDir || error.kind() == Kind::RmFile;
}

std::expected<void, FsIoError> copy_dir_recursive(std::string_view source, std::string_view target) {
    // The directory must exist before its entries are copied into it; if creating it fails,
    // nothing is copied.
    if (auto made = platform::fs::fs_create_dir(target); !made) return made;
    return copy_entries(source, target);
}

} // namespace bundra::project
