#pragma once

#include "core/model/no_common_prefix.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace bundra::project {

// The path that leads from the directory `root` to `path`, climbing with `..` where needed; `.`
// when they are the same. Both must be absolute and free of `.` and `..` (callers pass canonical
// paths); paths that share not even their first component cannot be related.
std::expected<std::string, model::NoCommonPrefix> relative_path_between(std::string_view path, std::string_view root);

} // namespace bundra::project
