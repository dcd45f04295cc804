#pragma once

#include "core/operations/run_context.hpp"
#include "core/operations/sync/sync_storages.hpp"
#include "core/project/auth_fetcher.hpp"

#include <memory>

namespace bundra::operations {

// How the run's remote projects send their requests: the run's client under its policy.
inline std::shared_ptr<const project::RemoteFetcher> run_fetcher(const RunResources& resources) {
    return std::make_shared<const project::AuthFetcher>(resources.auth, resources.http);
}

// The same with the run's runtime, as a sync reads its remote sources.
inline RemoteSyncStorage run_sync_remote(const RunResources& resources) {
    return {run_fetcher(resources), resources.runtime};
}

} // namespace bundra::operations
