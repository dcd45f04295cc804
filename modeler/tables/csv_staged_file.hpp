#pragma once

#include "platform/error/io_error.hpp"

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quarve::tables {

// A temporary file beside a CSV target, removed when dropped unless it was renamed onto the
// target, so a reader of the target sees the old file or the new one, never a part.
class StagedTempFile {
public:
    StagedTempFile(int descriptor, std::filesystem::path path) : descriptor_(descriptor), path_(std::move(path)) {}
    StagedTempFile(StagedTempFile&& other) noexcept;
    StagedTempFile& operator=(StagedTempFile&&) = delete;
    ~StagedTempFile();

    int descriptor() const { return descriptor_; }
    // Absolute.
    const std::filesystem::path& path() const { return path_; }
    // Writes all bytes through an 8192-byte buffer (a larger payload goes to the file directly).
    std::expected<void, platform::IoError> write_all(std::string_view bytes);
    // Renames the file onto the target, replacing any file there.
    std::expected<void, platform::IoError> persist(const std::filesystem::path& target);

private:
    int descriptor_;
    std::filesystem::path path_;
    bool persisted_ = false;
};

// The next name: ".quarve-grid-{pid}-{sub-second nanoseconds}-{process-wide counter}.csv.tmp".
std::string staged_temp_file_name();

// Creates a new staged file in the directory, open for reading and writing with exactly the
// given permission bits (0o666 reduced by the umask when absent), trying up to 16 names while a
// name is taken.
std::expected<StagedTempFile, platform::IoError> create_staged_temp_file(const std::filesystem::path& directory,
                                                                         std::optional<mode_t> mode);

// A staged file for the target: in its directory ("." when it has none), with the permission bits
// of a regular file already there.
std::expected<StagedTempFile, platform::IoError> create_staged_temp_file_for(const std::filesystem::path& target);

// Writes the bytes to the target through a staged file in its directory ("." when it has none),
// keeping the permission bits of a regular file already there.
std::expected<void, platform::IoError> write_file_staged(const std::filesystem::path& target, std::string_view bytes);

} // namespace quarve::tables
