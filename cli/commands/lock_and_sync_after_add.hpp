#pragma once

#include "cli/commands/cli_result.hpp"
#include "core/lock/lock.hpp"
#include "core/operations/lock/lock_request.hpp"
#include "core/operations/run_context.hpp"
#include "core/operations/sync/sync_options.hpp"

namespace bundra::cli {

// How a project is brought up to date after its usages changed: locked again as `lock` asks,
// then, unless `no_sync`, its environment synced as `sync_options` ask.
struct UsageChangeRelock {
    operations::LockRequest lock;
    bool no_sync = false;
    operations::SyncOptions sync_options;
};

// After a usage was added to `.project.json`: locks the project afresh as `relock` asks, writes
// `bundra-lock.toml` in its root and syncs the environment as `sync_after_usage_change` does.
// What was written stays when a later step fails.
CliResult lock_and_sync_after_add(const UsageChangeRelock& relock, operations::RunContext& context,
                                  const operations::RunResources& resources);

// Unless `relock.no_sync`, syncs the environment to `lock` after a usage of the project was added
// or removed, the standard libraries provided unless the lock's options include them: into the
// environment found at start-up, or created in `.bundra` under the workspace root, else the
// project directory.
CliResult sync_after_usage_change(const lock::Lock& lock, const UsageChangeRelock& relock,
                                  operations::RunContext& context, const operations::RunResources& resources);

} // namespace bundra::cli
