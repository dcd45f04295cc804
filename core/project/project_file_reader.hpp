#pragma once

#include "platform/fs/fs_io_error.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace bundra::project {

// The text of `path`, a file of the project in its directory, read where `replace_file_content`
// would write it: a link in its name only while it leads into the project's write roots
// (`config::project_write_roots`), and only to a regular file of at most `max_bytes`. A link
// leading elsewhere is refused before anything of its target is read; a file that is not there
// fails with `NotFound`.
std::expected<std::string, platform::fs::FsIoError> read_project_file_text(std::string_view path,
                                                                           std::uint64_t max_bytes = UINT64_MAX);
// The same, its bytes not yet checked to be UTF-8: for a reader that checks them as it reads.
std::expected<std::string, platform::fs::FsIoError> read_project_file_bytes(std::string_view path,
                                                                            std::uint64_t max_bytes = UINT64_MAX);

} // namespace bundra::project
