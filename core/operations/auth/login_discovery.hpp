#pragma once

#include "core/index/index_endpoints.hpp"
#include "core/index/index_location.hpp"
#include "core/operations/auth/login_event.hpp"
#include "platform/http/client.hpp"

#include <optional>
#include <string>

namespace bundra::operations {

// Discovers an index's endpoints for a login: without credentials, and once more with the
// token when the index refuses the anonymous request with a client error (not 429). Every
// failure is reported as DiscoveryFailed and gives no endpoints.
std::optional<index::ResolvedIndexEndpoints> auth_retry_request(const platform::http::Client& client,
                                                                const index::IndexLocation& location,
                                                                const std::string& token, LoginReporter& reporter);

} // namespace bundra::operations
