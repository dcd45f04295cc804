#pragma once

#include "core/index/discovery_error.hpp"
#include "core/index/index_endpoints.hpp"
#include "core/index/index_location.hpp"
#include "platform/http/client.hpp"

#include <expected>
#include <string_view>

namespace bundra::index {

inline constexpr std::string_view kJsonDocumentAccept = "application/vnd.github.raw, application/json, text/plain";

enum class DiscoveryDocument { AllowAbsent, RequirePresent };

// Reads the index's discovery document without credentials. An absent document (404), when
// allowed, gives the read-only endpoints under the location itself.
std::expected<ResolvedIndexEndpoints, DiscoveryError>
discover_index_endpoints_no_auth(const platform::http::Client& client, const IndexLocation& location,
                                 DiscoveryDocument mode);

} // namespace bundra::index
