/*
 * Builds the file-system error values and renders them as text. Two predicates sort the kinds by
 * the paths they carry, and each constructor checks its kind against them, throwing
 * `InternalError` on a mismatch. `message` can therefore count on having been given the fields it
 * prints. It words the kinds with a layout of their own itself and takes the heading of the others
 * from `one_path_heading`.
 */
#include "platform/fs/fs_io_error.hpp"

#include "platform/error/internal_error.hpp"

#include <fmt/format.h>

namespace platform::fs {
namespace {

// A new kind without a path must be listed here, or the constructor that takes no path throws for
// it.
bool has_no_path(FsIoError::Kind kind) {
    using K = FsIoError::Kind;
    return kind == K::MetadataHandle || kind == K::CreateTempFile || kind == K::MkTempDir ||
           kind == K::ReadFileHandle || kind == K::CurrentDir;
}

bool has_two_paths(FsIoError::Kind kind) { return kind == FsIoError::Kind::Move || kind == FsIoError::Kind::CopyFile; }

// The first line of the variants that name one path.
const char* one_path_heading(FsIoError::Kind kind) {
    using K = FsIoError::Kind;
    switch (kind) {
    case K::Canonicalize: return "failed to canonicalize path";
    case K::Absolute: return "failed to make path absolute";
    case K::MkDir: return "failed to create directory";
    case K::OpenFile: return "failed to open file";
    case K::Metadata: return "failed to get metadata for";
    case K::WriteFile: return "failed to write file";
    case K::ReadDir: return "failed to read directory";
    case K::ReadFile: return "failed to read file";
    case K::CreateFile: return "failed to create file";
    case K::RmFile: return "failed to remove file";
    case K::LockFile: return "failed to lock file";
    case K::RmDir: return "failed to remove directory";
    // Reached only by kinds that `message` words itself. A new one-path kind needs a case here or
    // there, since `message` hands this result to the formatter, which cannot print a null string.
    default: return nullptr;
    }
}

} // namespace

FsIoError::FsIoError(Kind kind, std::string path, IoError error)
    : kind_(kind), path_(std::move(path)), error_(std::move(error)) {
    // `Seek` has one path too, but is refused here because this constructor takes no position;
    // `seek` is the way to build it.
    if (has_no_path(kind) || has_two_paths(kind) || kind == Kind::Seek)
        throw InternalError("BUG: FsIoError variant built with the wrong fields");
}

FsIoError::FsIoError(Kind kind, IoError error) : kind_(kind), error_(std::move(error)) {
    if (!has_no_path(kind)) throw InternalError("BUG: FsIoError variant built without its path");
}

FsIoError::FsIoError(Kind kind, std::string from, std::string to, IoError error)
    : kind_(kind), path_(std::move(from)), destination_(std::move(to)), error_(std::move(error)) {
    if (!has_two_paths(kind)) throw InternalError("BUG: FsIoError variant built with two paths");
}

FsIoError FsIoError::seek(std::string path, std::uint64_t position, IoError error) {
    // Starts as `ReadFile` because the constructor would throw for `Seek`; the real kind and the
    // position are filled in afterwards.
    FsIoError result(Kind::ReadFile, std::move(path), std::move(error));
    result.kind_ = Kind::Seek;
    result.position_ = position;
    return result;
}

std::string FsIoError::message() const {
    const std::string os = error_.to_string();
    switch (kind_) {
    case Kind::MetadataHandle: return fmt::format("failed to get metadata for file: {}", os);
    case Kind::CreateTempFile: return fmt::format("failed to create a temporary file: {}", os);
    case Kind::MkTempDir: return fmt::format("failed to create a temporary directory: {}", os);
    case Kind::ReadFileHandle: return fmt::format("failed to read file: {}", os);
    case Kind::CurrentDir: return fmt::format("failed to get path to current directory:\n  {}", os);
    case Kind::Move: return fmt::format("failed to move\n  `{}` to\n  `{}`:\n  {}", path_, destination_, os);
    case Kind::CopyFile:
        return fmt::format("failed to copy file from\n  `{}` to\n  `{}`:\n  {}", path_, destination_, os);
    // Built with one path like the default case, but here the path stands in the middle of the
    // sentence.
    case Kind::IsFile:
        return fmt::format("failed to get metadata to determine if\n  `{}` is a regular file:\n  {}", path_, os);
    case Kind::IsDir:
        return fmt::format("failed to get metadata to determine if\n  `{}` is a directory:\n  {}", path_, os);
    case Kind::Seek: return fmt::format("failed to seek file `{}` to {}:\n  {}", path_, position_, os);
    // `OpenFile` on `a.txt` gives three lines: the heading, the indented path with a colon, then
    // the indented system error.
    default: return fmt::format("{}\n  `{}`:\n  {}", one_path_heading(kind_), path_, os);
    }
}

} // namespace platform::fs
