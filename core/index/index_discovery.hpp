#pragma once

#include "core/index/discovery_error.hpp"
#include "core/index/fetch_json.hpp"
#include "core/index/index_endpoints.hpp"
#include "core/index/index_location.hpp"
#include "core/project/remote_fetcher.hpp"
#include "platform/http/client.hpp"

#include <expected>

namespace bundra::index {

// Whether the discovery document may be missing.
using DiscoveryDocument = FetchMode;

// Reads the index's discovery document through `sender`, which chooses the credentials. A
// missing document (404) gives the read-only endpoints under the location itself.
std::expected<ResolvedIndexEndpoints, DiscoveryError> discover_index_endpoints(const project::RemoteFetcher& sender,
                                                                               const IndexLocation& location);

// Reads the index's discovery document without credentials. An absent document (404), when
// allowed, gives the read-only endpoints under the location itself.
std::expected<ResolvedIndexEndpoints, DiscoveryError>
discover_index_endpoints_no_auth(const platform::http::Client& client, const IndexLocation& location,
                                 DiscoveryDocument mode);

} // namespace bundra::index
