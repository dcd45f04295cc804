#pragma once

#include "platform/error/io_error.hpp"
#include "platform/fs/file.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <span>

namespace bundra::project {

// The body of a source file's response, spooled to an unnamed temporary file as it arrived (so
// it is never held in memory). A failure of the transfer comes out of the read that reaches
// the point where the body broke off, once; later reads answer 0.
class SpooledBodyReader {
public:
    SpooledBodyReader(platform::fs::File spool, std::optional<platform::IoError> failure)
        : spool_(std::move(spool)), failure_(std::move(failure)) {}

    std::expected<std::size_t, platform::IoError> read(std::span<char> buffer);

private:
    platform::fs::File spool_;
    std::optional<platform::IoError> failure_;
};

// A new file with no name in the system's temporary directory.
std::expected<platform::fs::File, platform::IoError> create_spool_file();

} // namespace bundra::project
