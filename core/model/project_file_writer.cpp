/*
 * Writes project files so that a failure part way does not leave a half-written file in place of
 * the old one. A JSON file passes the existence check, the size check and the check of where its
 * links lead before a writer is opened; the text is then streamed, closed with a line feed and
 * committed. The two replace functions take ready bytes instead and differ only in where links may
 * lead.
 */
#include "core/model/project_file_writer.hpp"

#include "core/model/project_file_path.hpp"
#include "core/model/project_file_size.hpp"
#include "core/model/project_write_roots.hpp"
#include "platform/fs/atomic_write.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/json/sink.hpp"

#include <fmt/format.h>

namespace bundra::model {
namespace {

namespace fs = platform::fs;
using Kind = fs::FsIoError::Kind;

// Keeps the underlying system error but puts in the caller's path and kind, so that the message
// names the project file and the step that failed.
fs::FsIoError with_path(Kind kind, std::string_view path, const fs::FsIoError& error) {
    return fs::FsIoError(kind, std::string(path), error.error());
}

ProjectError io(Kind kind, std::string_view path, const fs::FsIoError& error) {
    return ProjectError(ProjectError::Io{with_path(kind, path, error)});
}

} // namespace

std::expected<void, ProjectError>
write_project_json_file(std::string_view dir, std::string_view file_name, bool overwrite, const ProjectFileTexts& texts,
                        platform::json::FunctionRef<void(platform::json::Writer&)> write_value) {
    const std::string path = project_file_path(dir, file_name);
    // Only an entry that is found stops the write; a lookup that fails lets it go on, and a real
    // problem then shows up when the target is opened.
    if (!overwrite && fs::fs_metadata(path)) {
        return std::unexpected(ProjectError(ProjectError::AlreadyExists{std::string(texts.already_exists)}));
    }
    // `write_value` runs twice, here for counting and below for writing, so it must produce the
    // same text both times.
    if (auto fits = check_project_file_size(path, pretty_file_size(write_value)); !fits)
        return std::unexpected(std::move(fits.error()));
    auto reached = fs::fs_hold_write_target(path, project_write_roots(dir));
    if (!reached) return std::unexpected(io(Kind::CreateFile, path, reached.error()));
    // The directory held by the step above is handed over together with the final name, so the
    // file is opened in the place that was checked.
    auto file = fs::AtomicFileWriter::open_in(std::move(reached->dir), std::move(reached->name), path);
    if (!file) return std::unexpected(io(Kind::CreateFile, path, file.error()));
    platform::json::AtomicFileSink sink(*file);
    platform::json::Writer writer(sink, platform::json::Writer::Style::Pretty);
    write_value(writer);
    // The flush must precede the line feed, which goes straight to the file and could otherwise
    // land before the last of the JSON.
    if (auto flushed = writer.flush(); !flushed) {
        return std::unexpected(ProjectError(
            ProjectError::Serialize{fmt::format(fmt::runtime(texts.serialize_failure), path), flushed.error()}));
    }
    if (auto written = file->write("\n"); !written)
        return std::unexpected(
            project_file_write_failure(texts, path, with_path(Kind::WriteFile, path, written.error())));
    // Every failure above returns before this point, so only a complete text is committed.
    if (auto committed = file->commit(); !committed)
        return std::unexpected(
            project_file_write_failure(texts, path, with_path(Kind::WriteFile, path, committed.error())));
    return {};
}

// Wraps a file-system error as a JSON one, so that a failed line feed or commit reads like a
// failure while the JSON was being written.
ProjectError project_file_write_failure(const ProjectFileTexts& texts, std::string_view path, fs::FsIoError error) {
    return ProjectError(
        ProjectError::Serialize{fmt::format(fmt::runtime(texts.serialize_failure), path),
                                platform::json::Error::io(platform::make_error<fs::FsIoError>(std::move(error)))});
}

std::expected<void, fs::FsIoError> replace_file_content(std::string_view path, std::string_view bytes) {
    // The roots come from the directory that holds the file; a path without a parent passes an
    // empty one.
    auto written = fs::fs_write_atomic_through_links(path, bytes, project_write_roots(fs::parent(path).value_or("")));
    if (!written) return std::unexpected(with_path(Kind::WriteFile, path, written.error()));
    return {};
}

std::expected<void, fs::FsIoError> replace_named_file_content(std::string_view path, std::string_view bytes) {
    // With `/` as the root, a link in the path may lead to any absolute location, unlike in
    // `replace_file_content`.
    static const std::vector<std::string> everywhere{"/"};
    auto written = fs::fs_write_atomic_through_links(path, bytes, everywhere);
    if (!written) return std::unexpected(with_path(Kind::WriteFile, path, written.error()));
    return {};
}

} // namespace bundra::model
