#pragma once

#include "platform/error/error.hpp"

#include <expected>
#include <ostream>
#include <string_view>

namespace bundra::config {

// The `print-root` command: finds the project above `current_dir` and writes its canonical path
// and a newline to `out`. Fails with the discovery or canonicalisation error, or with
// "not inside a project".
std::expected<void, platform::ErrorPtr> cli_print_root_command(std::string_view current_dir, std::ostream& out);

} // namespace bundra::config
