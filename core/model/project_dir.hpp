#pragma once

#include "platform/fs/fs_ops.hpp"

#include <string_view>

namespace bundra::model {

// Whether `dir` holds `.project.json` or `.meta.json` as a regular file or a symbolic link (one
// that leads to no readable file is then refused by the read, not passed over).
platform::fs::FsResult<bool> is_project_dir(std::string_view dir);

} // namespace bundra::model
