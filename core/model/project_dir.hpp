#pragma once

#include "platform/fs/fs_ops.hpp"

#include <string_view>

namespace bundra::model {

// Whether `dir` holds `.project.json` or `.meta.json` as a regular file, links followed: a name
// that leads to a directory, a device or a pipe is no marker, as a real directory of that name is
// not, and a loop of links is the metadata error.
platform::fs::FsResult<bool> is_project_dir(std::string_view dir);

} // namespace bundra::model
