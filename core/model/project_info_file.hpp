#pragma once

#include "core/model/kpar_record_read_error.hpp"
#include "core/model/project_file_access_error.hpp"
#include "core/model/project_info.hpp"
#include "platform/zip/zip_reader.hpp"

#include <expected>
#include <optional>
#include <string_view>

namespace bundra::model {

// `.project.json` of the project lying in `project_root` of an opened `.kpar` (the top level
// when absent); nothing when the archive holds no such entry.
std::expected<std::optional<InterchangeProjectInfoRaw>, KparRecordReadError>
read_project_info_json(std::optional<std::string_view> project_root, platform::zip::ZipReader& archive);

} // namespace bundra::model
