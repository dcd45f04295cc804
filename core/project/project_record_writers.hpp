#pragma once

#include "core/model/project_file_access_error.hpp"
#include "core/model/project_info.hpp"
#include "core/model/project_metadata.hpp"
#include "core/project/project_file_writer.hpp"

#include <expected>
#include <string_view>

namespace bundra::project {

// Writes `<dir>/.project.json`; without `overwrite` an existing file fails with
// "`.project.json` already exists" and stays as it was.
std::expected<void, model::ProjectError>
write_project_info_file(std::string_view dir, const model::InterchangeProjectInfoRaw& info, bool overwrite,
                        ProjectFileFlush flush = ProjectFileFlush::Flushed);

// Replaces `<dir>/.project.json` with `text` atomically (a link stays a link); a failure is the
// writer's serialisation failure. A text larger than the readers accept is refused unwritten.
std::expected<void, model::ProjectError> replace_project_info_text(std::string_view dir, std::string_view text);

// Writes `<dir>/.meta.json`; without `overwrite` an existing file fails with
// "'.meta.json' already exists" and stays as it was.
std::expected<void, model::ProjectError>
write_project_meta_file(std::string_view dir, const model::InterchangeProjectMetadataRaw& metadata, bool overwrite,
                        ProjectFileFlush flush = ProjectFileFlush::Flushed);

} // namespace bundra::project
