#pragma once

#include <string>

namespace platform::fs {

// The path that names what the descriptor `fd` of this process refers to (`/proc/self/fd/N`),
// whatever its names have become since; it resolves only where the system shows descriptors as
// paths.
std::string descriptor_path(int fd);

} // namespace platform::fs
