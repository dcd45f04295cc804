#pragma once

#include "platform/error/io_error.hpp"
#include "platform/fs/file.hpp"

#include <cstddef>
#include <expected>
#include <string>

namespace bundra::project {

// The lowercase SHA-256 of everything left in `file`, read in blocks of `block_size` bytes.
std::expected<std::string, platform::IoError> file_sha256_hex(platform::fs::File& file, std::size_t block_size);

} // namespace bundra::project
