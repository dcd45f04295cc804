#pragma once

#include "core/model/kpar_record_read_error.hpp"
#include "core/model/project_file_access_error.hpp"
#include "core/model/project_metadata.hpp"
#include "platform/zip/zip_reader.hpp"

#include <expected>
#include <optional>
#include <string_view>

namespace bundra::model {

// Writes `<dir>/.meta.json`; without `overwrite` an existing file fails with
// "'.meta.json' already exists" and stays as it was.
std::expected<void, ProjectError>
write_project_meta_file(std::string_view dir, const InterchangeProjectMetadataRaw& metadata, bool overwrite);

// `.meta.json` of the project lying in `project_root` of an opened `.kpar` (the top level
// when absent); nothing when the archive holds no such entry. Not validated.
std::expected<std::optional<InterchangeProjectMetadataRaw>, KparRecordReadError>
read_project_meta_json(std::optional<std::string_view> project_root, platform::zip::ZipReader& archive);

} // namespace bundra::model
