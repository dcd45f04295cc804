#pragma once

#include "core/operations/run_context.hpp"

#include <string>

namespace bundra::cli {

// The root of the project, or else the current directory.
std::string project_root_or_current(const operations::RunContext& context);

} // namespace bundra::cli
