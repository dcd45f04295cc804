/*
 * Builds a fetcher from the run's resources and hands it to the core discovery, whose endpoints or
 * error pass through unchanged.
 */
#include "cli/commands/endpoint_discovery.hpp"

#include "core/operations/run_fetcher.hpp"

namespace bundra::cli {

std::expected<index::ResolvedIndexEndpoints, index::DiscoveryError>
discover_index_endpoints_blocking(const operations::RunResources& resources, const index::IndexLocation& location) {
    return index::discover_index_endpoints(*operations::run_fetcher(resources), location);
}

} // namespace bundra::cli
