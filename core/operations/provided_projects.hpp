#pragma once

#include "core/operations/sync_env_to_lock.hpp"

namespace bundra::operations {

// The projects the tooling provides: none with `--include-std`, else the embedded standard
// libraries under their IRIs. The command line adds no others.
ProvidedProjects provided_projects_table(bool include_std);

} // namespace bundra::operations
