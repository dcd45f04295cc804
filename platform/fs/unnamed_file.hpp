#pragma once

#include "platform/fs/file.hpp"

#include <optional>
#include <string>
#include <sys/types.h>

namespace platform::fs {

// A new regular file without a name in the directory `path`, relative to the directory
// descriptor `dir` (or to the working directory with `AT_FDCWD`), open with `flags` beside
// `O_TMPFILE` (`O_WRONLY` or `O_RDWR`; `O_NOFOLLOW` refuses a link as `path`). Nobody else can
// open it, and the system removes it when its last descriptor closes, a killed process's too,
// unless `name_unnamed_file` named it first. Nothing, with `errno` set, where it cannot be made
// (this kernel or file system makes no unnamed files among the causes): the caller then makes
// its file by name.
std::optional<File> open_unnamed_file(int dir, const char* path, int flags, mode_t mode = 0666);

// A private file, open for reading and writing, that is never named: unnamed in the directory
// `path` where the system makes such files, else made there under a fresh name and removed at
// once. Nothing where neither can be made.
std::optional<File> open_anonymous_file(const std::string& path);

// Gives the unnamed file `fd` the name `name` beneath the directory `dir`. False, with `errno`
// set, where the name is taken or the system cannot link it.
bool name_unnamed_file(int fd, int dir, const char* name);

} // namespace platform::fs
