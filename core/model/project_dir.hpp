#pragma once

#include "platform/fs/fs_ops.hpp"

#include <string_view>

namespace bundra::model {

// Whether `dir` holds `.project.json` or `.meta.json` as a regular file.
platform::fs::FsResult<bool> is_project_dir(std::string_view dir);

} // namespace bundra::model
