/*
 * Builds the user's text for each kind of zip archive failure, with `message` choosing the
 * `text_of` overload by the kind held.
 */
#include "core/project/zip_archive_error.hpp"

#include <fmt/format.h>

namespace bundra::project {
namespace zip_archive_error_text {

std::string text_of(const ZipArchiveError::ReadArchive& e) {
    return fmt::format("failed to parse zip archive `{}`: {}", e.archive_path, e.error.message());
}
// Opens with the same words as the text for a named member but ends in the zip error's message, as
// this kind holds no name.
std::string text_of(const ZipArchiveError::FileMeta& e) {
    return fmt::format("failed to retrieve file from zip archive: {}", e.error.message());
}
std::string text_of(const ZipArchiveError::NamedFileMeta& e) {
    return fmt::format("failed to retrieve file from zip archive: {}", e.name);
}
std::string text_of(const ZipArchiveError::InvalidPath& e) {
    return fmt::format("zip archive path handling error: file `{}` in a zip archive is not contained in a directory",
                       e.name);
}
std::string text_of(const ZipArchiveError::Write& e) {
    return fmt::format("failed to write file `{}` to zip archive: {}", e.file_path, e.error.message());
}
std::string text_of(const ZipArchiveError::Finish& e) {
    return fmt::format("failed to finish creating zip archive at `{}`: {}", e.archive_path, e.error.message());
}

} // namespace zip_archive_error_text

// The overload is chosen at compile time for every kind, so one added without its own `text_of`
// fails to build.
std::string ZipArchiveError::message() const {
    return std::visit([](const auto& v) { return zip_archive_error_text::text_of(v); }, variant());
}

} // namespace bundra::project
