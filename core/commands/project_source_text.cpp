/*
 * Reads one file of a local project as UTF-8 text. Finding the path, reading and the encoding
 * check can fail in that order, each as a `SourceTextError`; the last two name the path as the
 * caller gave it.
 */
#include "core/commands/project_source_text.hpp"

#include "platform/text/utf8.hpp"

namespace bundra::commands {

std::expected<std::string, SourceTextError> read_project_source_text(const project::LocalSrcProject& project,
                                                                     std::string_view path) {
    using platform::fs::FsIoError;
    auto file = project::local_src_path_of(project, path);
    if (!file) return std::unexpected(SourceTextError(std::move(file.error())));
    auto text = file->read_to_end();
    if (!text)
        return std::unexpected(SourceTextError(FsIoError(FsIoError::Kind::ReadFile, std::string(path), text.error())));
    // Checked on the whole content, so no part of an invalid file is returned.
    if (!platform::text::is_valid_utf8(*text))
        return std::unexpected(SourceTextError(FsIoError(
            FsIoError::Kind::ReadFile, std::string(path),
            platform::IoError::with_message(platform::ErrorKind::InvalidData, "stream did not contain valid UTF-8"))));
    return std::move(*text);
}

} // namespace bundra::commands
