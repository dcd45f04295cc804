#include "cli/commands/endpoint_discovery.hpp"

#include "cli/run/run_fetcher.hpp"

namespace bundra::cli {

std::expected<index::ResolvedIndexEndpoints, index::DiscoveryError>
discover_index_endpoints_blocking(const RunResources& resources, const index::IndexLocation& location) {
    return index::discover_index_endpoints(*run_fetcher(resources), location);
}

} // namespace bundra::cli
