#pragma once

#include "platform/fs/fs_ops.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bundra::config {

// Answers whether a directory is the one searched for.
using DirectoryTest = std::function<platform::fs::FsResult<bool>(std::string_view directory)>;

// Tests `start` and then each lexical parent until the test says yes. A relative path of one
// component is canonicalised once, so the walk goes on above the working directory. The found
// directory is returned as the walk reached it; finding nothing is not an error.
platform::fs::FsResult<std::optional<std::string>> discover_upwards(std::string_view start, const DirectoryTest& test);

} // namespace bundra::config
