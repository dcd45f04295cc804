#pragma once

#include "platform/error/error.hpp"
#include "platform/error/io_error.hpp"

#include <cstdint>
#include <string>

namespace platform::fs {

// The one error of the file-system wrappers: the operation, the path(s) exactly as the
// caller gave them, and the operating-system error. It has no cause of its own.
class FsIoError final : public Error {
public:
    // The order is the variant index.
    enum class Kind {
        Canonicalize,
        Absolute,
        MkDir,
        OpenFile,
        Metadata,
        MetadataHandle,
        CreateTempFile,
        MkTempDir,
        WriteFile,
        ReadDir,
        ReadFile,
        ReadFileHandle,
        Move,
        CreateFile,
        CopyFile,
        RmFile,
        LockFile,
        RmDir,
        CurrentDir,
        IsFile,
        IsDir,
        Seek,
    };

    // Variants with one path.
    FsIoError(Kind kind, std::string path, IoError error);
    // Variants without a path (MetadataHandle, CreateTempFile, MkTempDir, ReadFileHandle, CurrentDir).
    FsIoError(Kind kind, IoError error);
    // Move and CopyFile: source, then destination.
    FsIoError(Kind kind, std::string from, std::string to, IoError error);
    static FsIoError seek(std::string path, std::uint64_t position, IoError error);

    Kind kind() const { return kind_; }
    const std::string& path() const { return path_; }
    const std::string& destination() const { return destination_; }
    std::uint64_t position() const { return position_; }
    const IoError& error() const { return error_; }

    std::string message() const override;

private:
    Kind kind_;
    std::string path_;
    std::string destination_;
    std::uint64_t position_ = 0;
    IoError error_;
};

} // namespace platform::fs
