/*
 * Reads an index file whole, checks its encoding and parses it for an update, and replaces it
 * afterwards. Both open functions share the reading and parsing helpers and differ in one case: a
 * missing `versions.json` counts as an empty list, a missing `index.json` is an error. Only the
 * path and the content are kept between reading and writing, not an open file.
 */
#include "core/operations/index/index_file_update.hpp"

#include "core/model/project_file_limit.hpp"
#include "core/project/project_file_writer.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/text/utf8.hpp"

namespace bundra::operations {
namespace {

using platform::fs::FsIoError;

// Keeps `NotFound` apart from other open failures, because the callers treat a missing file
// differently from an unreadable one.
std::expected<std::string, IndexFileReadError> read_file_text(std::string_view path) {
    auto file = platform::fs::fs_open_file(path);
    if (!file) {
        if (file.error().error().kind() == platform::ErrorKind::NotFound)
            return std::unexpected(IndexFileReadError{IndexFileReadError::Missing{std::move(file.error())}});
        return std::unexpected(IndexFileReadError{IndexFileReadError::Io{std::move(file.error())}});
    }
    auto text = file->read_to_end(model::project_file_limit());
    if (!text)
        return std::unexpected(IndexFileReadError{
            IndexFileReadError::Io{FsIoError(FsIoError::Kind::ReadFile, std::string(path), text.error())}});
    // Checked before parsing, so bad encoding is reported as a failed read (`Io`) and not as
    // invalid JSON.
    if (!platform::text::is_valid_utf8(*text)) {
        const auto invalid =
            platform::IoError::with_message(platform::ErrorKind::InvalidData, "stream did not contain valid UTF-8");
        return std::unexpected(IndexFileReadError{
            IndexFileReadError::Io{FsIoError(FsIoError::Kind::ReadFile, std::string(path), invalid)}});
    }
    return std::move(*text);
}

template <class T, class Parse>
std::expected<IndexFileForUpdate<T>, IndexFileReadError> parse_for_update(std::string_view path, std::string_view text,
                                                                          Parse parse) {
    auto content = parse(text);
    if (!content)
        return std::unexpected(IndexFileReadError{IndexFileReadError::Invalid{std::string(path), content.error()}});
    return IndexFileForUpdate<T>{std::string(path), std::move(*content)};
}

} // namespace

std::expected<IndexFileForUpdate<index::IndexJson>, IndexFileReadError>
open_index_json_for_update(std::string_view path) {
    auto text = read_file_text(path);
    if (!text) return std::unexpected(std::move(text.error()));
    return parse_for_update<index::IndexJson>(path, *text, index::parse_local_index_json);
}

std::expected<IndexFileForUpdate<index::VersionsJson>, IndexFileReadError>
open_versions_json_for_update(std::string_view path) {
    auto text = read_file_text(path);
    // Only a missing file becomes an empty list. Other failures must be returned by the next
    // check: taking an unreadable list as empty would drop its existing versions when the file is
    // rewritten.
    if (!text && std::holds_alternative<IndexFileReadError::Missing>(text.error().variant))
        return IndexFileForUpdate<index::VersionsJson>{std::string(path), {}};
    if (!text) return std::unexpected(std::move(text.error()));
    return parse_for_update<index::VersionsJson>(path, *text, index::parse_local_versions_json);
}

std::expected<void, FsIoError> overwrite_open_file(std::string_view path, std::string_view bytes) {
    return project::replace_file_content(path, bytes);
}

} // namespace bundra::operations
