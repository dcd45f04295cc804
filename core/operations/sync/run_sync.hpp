#pragma once

#include "core/config/workspace_info.hpp"
#include "core/env/sync_error.hpp"
#include "core/operations/sync/sync_report.hpp"
#include "core/operations/sync/sync_request.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <string>
#include <variant>

namespace bundra::operations {

// A failed sync, a refused environment directory, or a failed write of `env.toml` after a
// successful one.
using SyncRunError = std::variant<env::SyncError, platform::fs::FsIoError>;
using SyncRunReport = SyncReport<SyncRunError>;

// The directory a sync reads the lock's local paths from: the workspace root, else the project root.
const std::string& sync_base_dir(const std::string& project_root, const config::LocalWorkspace* workspace);

// The whole sync as the commands run it: the environment directory held (`env::hold_env_dir`),
// all six storages over `sync_base_dir` and the services' fetcher and runtime, the sync, then,
// only after a successful sync, the editable entries rebuilt from the lock and `env.toml`
// written once more. When the sync locked first, the installs begun during that lock serve it,
// with their storages.
SyncRunReport run_sync(const SyncRequest& request, const SyncServices& services);

} // namespace bundra::operations
