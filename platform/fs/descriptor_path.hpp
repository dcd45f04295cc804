#pragma once

#include <string>

namespace platform::fs {

// The path that names what the descriptor `fd` of this process refers to (`/proc/self/fd/N`),
// whatever its names have become since; it resolves only where the system shows descriptors as
// paths.
std::string descriptor_path(int fd);

// Gives the unnamed file `fd` (made with `O_TMPFILE`) the name `name` beneath the directory
// `dir`. False, with `errno` set, where the name is taken or the system cannot link it.
bool name_unnamed_file(int fd, int dir, const char* name);

} // namespace platform::fs
