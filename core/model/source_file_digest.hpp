#pragma once

#include "core/model/project_file_access_error.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace bundra::model {

// The lowercase SHA-256 of the file that the `.meta.json` key `key` names under `project_dir`.
// `.` and empty components are skipped and `..` undoes the previous component; climbing above
// the project directory or an absolute key is refused. The file is streamed in blocks.
std::expected<std::string, ProjectError> source_file_sha256_hex(std::string_view project_dir, std::string_view key);

} // namespace bundra::model
