#pragma once

#include "platform/fs/file.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace platform::fs {

template <class T>
using FsResult = std::expected<T, FsIoError>;

// Each wrapper performs one operating-system operation on a UTF-8 path and reports a failure
// as the FsIoError of its kind, with the path exactly as passed.
FsResult<std::string> fs_canonicalize(std::string_view path);
// The canonical path as the system's bytes, whether or not they are UTF-8 (the modeller hands
// paths back to Python losslessly).
FsResult<std::string> fs_canonicalize_native(std::string_view path);
FsResult<std::string> fs_absolute(std::string_view path);
FsResult<void> fs_create_dir(std::string_view path);
FsResult<void> fs_create_dir_all(std::string_view path);
FsResult<File> fs_open_file(std::string_view path);
FsResult<File> fs_create_file(std::string_view path);
FsResult<std::string> fs_read(std::string_view path);
FsResult<std::string> fs_read_to_string(std::string_view path);
// Whether the file's bytes are exactly `expected`.
FsResult<bool> fs_content_is(std::string_view path, std::string_view expected);
FsResult<void> fs_write(std::string_view path, std::string_view bytes);
FsResult<void> fs_remove_file(std::string_view path);
// Removes a directory tree; a symbolic link is removed itself, never followed.
FsResult<void> fs_remove_dir(std::string_view path);
FsResult<std::uint64_t> fs_copy_file(std::string_view from, std::string_view to);
FsResult<Metadata> fs_metadata(std::string_view path);
// False when the path does not exist (a dangling link included).
FsResult<bool> fs_is_file(std::string_view path);
FsResult<bool> fs_is_dir(std::string_view path);
FsResult<std::string> fs_current_dir();

} // namespace platform::fs
