#pragma once

#include "core/operations/run_context.hpp"
#include "core/project/auth_fetcher.hpp"

#include <memory>

namespace bundra::operations {

// How the run's remote projects send their requests: the run's client under its policy.
inline std::shared_ptr<const project::RemoteFetcher> run_fetcher(const RunResources& resources) {
    return std::make_shared<const project::AuthFetcher>(resources.auth, resources.http);
}

} // namespace bundra::operations
