#pragma once

#include "core/commands/sync_env_to_lock.hpp"

namespace bundra::cli {

// The projects the tooling provides: none with `--include-std`, else the embedded standard
// libraries under their IRIs. The command line adds no others.
bundra::commands::ProvidedProjects provided_projects_table(bool include_std);

} // namespace bundra::cli
