#pragma once

#include "cli/commands/cli_result.hpp"
#include "core/operations/run_context.hpp"
#include "platform/error/error.hpp"

#include <expected>
#include <ostream>
#include <string_view>

namespace bundra::cli {

// The `print-root` command: finds the project above `current_dir` and writes its canonical path
// and a newline to `out`. Fails with the discovery or canonicalisation error, or with
// "not inside a project".
std::expected<void, platform::ErrorPtr> cli_print_root_command(std::string_view current_dir, std::ostream& out);

// `print-root` in the run's current directory, printed to standard output.
CliResult cli_print_root(const operations::RunContext& context);

} // namespace bundra::cli
