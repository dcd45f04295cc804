#pragma once

#include "core/model/project_file_access_error.hpp"
#include "core/project/local_src_project.hpp"
#include "core/project/project_error.hpp"
#include "core/project/source_reader.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace bundra::env {

// A failure of writing into a project directory in the form its `.project.json` and `.meta.json`
// writers report, so that a copy reports every write with one error type. Only the path and
// file-system failures can come from a write.
model::ProjectError project_write_error(project::ProjectError error);

// Streams every byte of `reader` into `path` (project-relative, `/`-separated) below
// `target_dir`, creating the missing parent directories and replacing an existing file. An
// absolute path, or one that climbs above `target_dir`, is refused before anything is created.
// A failure of either side while streaming is reported as failing to write the destination, and
// leaves what was written.
template <project::SourceReader R>
std::expected<void, model::ProjectError> copy_project_file(std::string_view target_dir, std::string_view path,
                                                           R& reader) {
    auto written = project::local_src_write_source(project::LocalSrcProject::at(std::string(target_dir)), path, reader);
    if (!written) return std::unexpected(project_write_error(std::move(written.error())));
    return {};
}

} // namespace bundra::env
