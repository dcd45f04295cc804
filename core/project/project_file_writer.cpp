/*
 * Writes project files, either as JSON records produced by a callback or as ready bytes. A record
 * is first checked for an existing file and for its size; it then goes straight into a private
 * copy, or through an atomic writer that puts it in place on commit. Failures are rephrased to
 * name the path the caller gave, keeping the underlying I/O error.
 */
#include "core/project/project_file_writer.hpp"

#include "core/config/project_write_roots.hpp"
#include "core/model/project_file_path.hpp"
#include "core/model/project_file_size.hpp"
#include "platform/fs/atomic_write.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/json/sink.hpp"

#include <fmt/format.h>

#include <fcntl.h>

namespace bundra::project {
namespace {

using platform::fs::FsIoError;

model::ProjectError creation_failure(std::string_view path, const FsIoError& error) {
    return model::ProjectError(
        model::ProjectError::Io{FsIoError(FsIoError::Kind::CreateFile, std::string(path), error.error())});
}

// A writer that could not begin on `path`: writing it failed where the file exists (a read-only
// one is refused as writing it in place would be), creating it failed where it does not.
model::ProjectError writer_open_failure(std::string_view path, const FsIoError& error) {
    if (platform::fs::fs_metadata(path))
        return model::ProjectError(
            model::ProjectError::Io{FsIoError(FsIoError::Kind::WriteFile, std::string(path), error.error())});
    return creation_failure(path, error);
}

// A record of a private copy: a directory this process made and fills alone, put in place whole
// later, so there is no link to follow and no reader to spare a partial file. Created in place.
std::expected<void, model::ProjectError>
write_private_copy_file(const std::string& path, const ProjectFileTexts& texts,
                        platform::json::FunctionRef<void(platform::json::Writer&)> write_value) {
    // `O_NOFOLLOW` makes the open fail if the last part of the path is a link, and `O_TRUNC`
    // empties a file already there. The mode is narrowed by the process's umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(creation_failure(path, FsIoError(FsIoError::Kind::CreateFile, path,
                                                                         platform::IoError::last_os_error())));
    platform::fs::File file(fd);
    platform::json::FileSink sink(file);
    platform::json::Writer writer(sink, platform::json::Writer::Style::Pretty);
    write_value(writer);
    // `write_value` returns nothing, so a failure while it wrote can only be noticed here. The
    // flush also has to come before the newline, which bypasses the writer and goes directly to
    // the file.
    if (auto flushed = writer.flush(); !flushed) {
        return std::unexpected(model::ProjectError(model::ProjectError::Serialize{
            fmt::format(fmt::runtime(texts.serialize_failure), path), flushed.error()}));
    }
    if (auto written = file.write_all("\n"); !written)
        return std::unexpected(
            project_file_write_failure(texts, path, FsIoError(FsIoError::Kind::WriteFile, path, written.error())));
    file.start_writeback(); // flushed with the whole copy before it is recorded
    return {};
}

} // namespace

FsIoError file_write_error(std::string_view path, const FsIoError& error) {
    return FsIoError(FsIoError::Kind::WriteFile, std::string(path), error.error());
}

std::expected<void, model::ProjectError>
write_project_json_file(std::string_view dir, std::string_view file_name, bool overwrite, const ProjectFileTexts& texts,
                        platform::json::FunctionRef<void(platform::json::Writer&)> write_value,
                        ProjectFileFlush flush) {
    const std::string path = model::project_file_path(dir, file_name);
    // With `overwrite` off, an existing file ends the call before anything is measured or written.
    if (!overwrite && platform::fs::fs_metadata(path)) {
        return std::unexpected(
            model::ProjectError(model::ProjectError::AlreadyExists{std::string(texts.already_exists)}));
    }
    // The size is measured before any file is opened, so a record that is too large leaves an
    // existing one untouched. `write_value` is used for the measuring and again for the writing,
    // so it must produce the same output each time.
    if (auto fits = model::check_project_file_size(path, model::pretty_file_size(write_value)); !fits)
        return std::unexpected(std::move(fits.error()));
    if (flush == ProjectFileFlush::InPrivateCopy) return write_private_copy_file(path, texts, write_value);
    // The target is resolved within the project's write roots and held; the writer then opens by
    // the held directory and name instead of resolving `path` again. `path` itself still serves
    // the error messages.
    auto reached = platform::fs::fs_hold_write_target(path, config::project_write_roots(dir));
    if (!reached) return std::unexpected(creation_failure(path, reached.error()));
    auto file = platform::fs::AtomicFileWriter::open_in(std::move(reached->dir), std::move(reached->name), path);
    if (!file) return std::unexpected(writer_open_failure(path, file.error()));
    platform::json::AtomicFileSink sink(*file);
    platform::json::Writer writer(sink, platform::json::Writer::Style::Pretty);
    write_value(writer);
    // This return and the next come before the commit, so the new content is not put in place when
    // either is taken.
    if (auto flushed = writer.flush(); !flushed) {
        return std::unexpected(model::ProjectError(model::ProjectError::Serialize{
            fmt::format(fmt::runtime(texts.serialize_failure), path), flushed.error()}));
    }
    if (auto written = file->write("\n"); !written)
        return std::unexpected(project_file_write_failure(texts, path, file_write_error(path, written.error())));
    // `InPrivateCopy` has already returned above, so any mode left other than `Flushed` commits
    // without flushing.
    auto committed = flush == ProjectFileFlush::Flushed ? file->commit() : file->commit_unflushed();
    if (!committed)
        return std::unexpected(project_file_write_failure(texts, path, file_write_error(path, committed.error())));
    return {};
}

model::ProjectError project_file_write_failure(const ProjectFileTexts& texts, std::string_view path,
                                               FsIoError error) {
    // The I/O error is wrapped as a JSON one, so a failed newline or commit is reported in the
    // same `Serialize` variant as a failure of the writer. `serialize_failure` is a format string
    // read at run time with `path` as its only argument; one that asks for a second argument makes
    // fmt throw.
    return model::ProjectError(
        model::ProjectError::Serialize{fmt::format(fmt::runtime(texts.serialize_failure), path),
                                       platform::json::Error::io(platform::make_error<FsIoError>(std::move(error)))});
}

// Replaces the whole content atomically, following links only as the write roots of the file's own
// directory allow. A path without a parent passes an empty directory to the roots lookup.
std::expected<void, FsIoError> replace_file_content(std::string_view path, std::string_view bytes) {
    auto written = platform::fs::fs_write_atomic_through_links(
        path, bytes, config::project_write_roots(platform::fs::parent(path).value_or("")));
    if (!written) return std::unexpected(file_write_error(path, written.error()));
    return {};
}

std::expected<void, FsIoError> replace_named_file_content(std::string_view path, std::string_view bytes) {
    // With `/` as the single root, links are not held to the project's write roots as they are in
    // `replace_file_content`. The list is static, so it is built once, on the first call.
    static const std::vector<std::string> everywhere{"/"};
    auto written = platform::fs::fs_write_atomic_through_links(path, bytes, everywhere);
    if (!written) return std::unexpected(file_write_error(path, written.error()));
    return {};
}

} // namespace bundra::project
