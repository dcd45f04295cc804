#pragma once

#include "core/model/kpar_record_read_error.hpp"
#include "core/model/project_file_access_error.hpp"
#include "core/model/project_info.hpp"
#include "platform/zip/zip_reader.hpp"

#include <expected>
#include <optional>
#include <string_view>

namespace bundra::model {

// Writes `<dir>/.project.json`; without `overwrite` an existing file fails with
// "`.project.json` already exists" and stays as it was.
std::expected<void, ProjectError> write_project_info_file(std::string_view dir, const InterchangeProjectInfoRaw& info,
                                                          bool overwrite);

// Replaces `<dir>/.project.json` with `text` atomically (a link stays a link); a failure is the
// writer's serialisation failure. A text larger than the readers accept is refused unwritten.
std::expected<void, ProjectError> replace_project_info_text(std::string_view dir, std::string_view text);

// `.project.json` of the project lying in `project_root` of an opened `.kpar` (the top level
// when absent); nothing when the archive holds no such entry.
std::expected<std::optional<InterchangeProjectInfoRaw>, KparRecordReadError>
read_project_info_json(std::optional<std::string_view> project_root, platform::zip::ZipReader& archive);

} // namespace bundra::model
