#pragma once

#include "core/model/project_file_access_error.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/json/function_ref.hpp"
#include "platform/json/json_writer.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace bundra::project {

// What a project-file writer says when the file exists and when writing its members fails.
struct ProjectFileTexts {
    std::string_view already_exists;    // "`.project.json` already exists"
    std::string_view serialize_failure; // "failed to serialize and write project info to `{}`"
};

// Whether a written project file is flushed to the disk before it replaces the old one: always for
// a user's file. A file of a copy in a private directory, which is put in place as a whole later
// with source files that are not flushed either, is neither flushed nor renamed: it is created in
// place, never through a link.
enum class ProjectFileFlush { Flushed, InPrivateCopy };

// Writes `<dir>/<file_name>` in the pretty layout with a final line feed. Without `overwrite`,
// an existing file (or anything the name resolves to) is left alone. A symbolic link is written
// through as by `replace_file_content`. A text larger than the readers accept is refused before
// anything is written. The file is replaced atomically: readers see the old or the new content,
// never a partial one.
std::expected<void, model::ProjectError>
write_project_json_file(std::string_view dir, std::string_view file_name, bool overwrite, const ProjectFileTexts& texts,
                        platform::json::FunctionRef<void(platform::json::Writer&)> write_value,
                        ProjectFileFlush flush = ProjectFileFlush::Flushed);

// A failure to write the file, reported as the writer's serialisation failure with `path`.
model::ProjectError project_file_write_failure(const ProjectFileTexts& texts, std::string_view path,
                                               platform::fs::FsIoError error);

// Replaces the whole content of `path`, a file of the project in its directory, atomically. A
// symbolic link is kept and its target written when that lies in the project or its workspace
// (`config::project_write_roots`); failures are `WriteFile` with `path`.
std::expected<void, platform::fs::FsIoError> replace_file_content(std::string_view path, std::string_view bytes);

// `replace_file_content` for a file the user named on the command line: its links are followed
// wherever they lead (the user chose the file); a target that is a directory is still refused.
std::expected<void, platform::fs::FsIoError> replace_named_file_content(std::string_view path, std::string_view bytes);

// `error` as a failure to write the file at `path`, whatever step of the write it came from.
platform::fs::FsIoError file_write_error(std::string_view path, const platform::fs::FsIoError& error);

} // namespace bundra::project
