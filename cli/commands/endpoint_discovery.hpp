#pragma once

#include "core/index/index_discovery.hpp"
#include "core/operations/run_context.hpp"

namespace bundra::cli {

// An index's endpoints for `auth whoami` and `publish`, read through the run's client and
// policy. The run's runtime is the calling thread, so this blocks until the answer is in.
std::expected<index::ResolvedIndexEndpoints, index::DiscoveryError>
discover_index_endpoints_blocking(const operations::RunResources& resources, const index::IndexLocation& location);

} // namespace bundra::cli
