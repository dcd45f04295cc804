/*
 * Plays back a response body from a temporary file and reports a broken transfer only after the
 * bytes that did arrive have been read.
 */
#include "core/project/spooled_body_reader.hpp"

#include "platform/fs/path.hpp"
#include "platform/fs/temp_dir.hpp"

#include <cstdlib>
#include <unistd.h>

namespace bundra::project {

std::expected<std::size_t, platform::IoError> SpooledBodyReader::read(std::span<char> buffer) {
    auto count = spool_.read(buffer);
    if (!count || *count > 0 || !failure_) return count;
    platform::IoError failure = std::move(*failure_);
    failure_.reset();
    return std::unexpected(std::move(failure));
}

std::expected<platform::fs::File, platform::IoError> create_spool_file() {
    std::string pattern = platform::fs::join(platform::fs::system_temp_dir(), ".tmpXXXXXX");
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return std::unexpected(platform::IoError::last_os_error());
    ::unlink(pattern.c_str());
    // The open descriptor keeps the unlinked file usable; the system frees its space once that is
    // closed.
    return platform::fs::File(fd);
}

} // namespace bundra::project
