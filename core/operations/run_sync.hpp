#pragma once

#include "core/config/workspace_info.hpp"
#include "core/operations/installs_during_lock.hpp"
#include "core/operations/sync_env_to_lock.hpp"
#include "core/operations/sync_options.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <expected>
#include <memory>
#include <string>
#include <variant>

namespace bundra::operations {

// A failed sync, a refused environment directory, or a failed write of `env.toml` after a
// successful one.
using SyncRunError = std::variant<env::SyncError, platform::fs::FsIoError>;

// The directory a sync reads the lock's local paths from: the workspace root, else the project root.
const std::string& sync_base_dir(const std::string& project_root, const config::LocalWorkspace* workspace);

// The whole sync as the commands run it: the environment directory held (`env::hold_env_dir`), all six storages over `sync_base_dir` and the
// operation's fetcher and runtime, the sync, then, only after a successful sync, the editable
// entries rebuilt from the lock and `env.toml` written once more. When the sync locked first,
// `begun` holds the installs begun during that lock, and its storages serve the sync.
std::expected<void, SyncRunError> run_sync(const lock::Lock& lock, const std::string& project_root,
                                           env::LocalDirectoryEnvironment& env,
                                           std::shared_ptr<const project::RemoteFetcher> fetcher,
                                           project::RuntimeHandle runtime, const ProvidedProjects& provided,
                                           const config::LocalWorkspace* workspace, const SyncOptions& options,
                                           SyncOutcome& outcome, InstallsDuringLock* begun = nullptr);

} // namespace bundra::operations
