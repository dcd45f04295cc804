#pragma once

#include "cli/commands/cli_result.hpp"
#include "core/operations/run_context.hpp"

#include <string>

namespace bundra::cli {

// The directory relative lock paths of an install are taken against: the current project's
// root, else the current directory.
std::string install_sync_base(const operations::RunContext& context);

// The environment of the context, created in `.bundra` under the workspace root, else the
// project root, else the current directory when the context holds none.
CliResult ensure_install_env(operations::RunContext& context);

// True, after the warning that explains why, when `iri` is a standard library that is not to be
// installed (no `--include-std`): the install then ends successfully with nothing installed.
bool refuse_stdlib_install(const std::string& iri, bool include_std);

} // namespace bundra::cli
