#pragma once

#include "platform/fs/file.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <expected>
#include <string_view>

namespace platform::fs {

// Opens `relative` for reading without leaving the directory `root`: a `..` above it, an
// absolute symbolic link, a link resolving outside it or a magic link (`/proc/self/fd/N`)
// fails with EXDEV or ELOOP. Uses `openat2` with `RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS`;
// where the kernel lacks it, the path must canonicalise inside the canonical root.
std::expected<File, FsIoError> fs_open_file_beneath(std::string_view root, std::string_view relative);

// Whether an open failed because the path would leave its root.
bool is_escape_refusal(const FsIoError& error);

} // namespace platform::fs
