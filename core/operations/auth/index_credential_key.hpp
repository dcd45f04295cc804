#pragma once

#include "core/auth/auth_error.hpp"
#include "core/index/index_endpoints.hpp"
#include "core/index/index_location.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::operations {

// The key a stored credential is filed under, derived from the index location a user names.
struct IndexCredentialKey {
    std::string key;        // the location's canonical text; stored records are found by it
    std::string url_prefix; // what the URL-derived glob pattern is built from
    index::IndexLocation location;
};

std::expected<IndexCredentialKey, auth::AuthError> credential_key_for_index_url(std::string_view text);

// A plain URL without its query; a template's prefix cut just after its last `/`.
std::string credential_url_prefix(const index::IndexLocation& location);

// The URL glob patterns a credential applies to: the URL prefix and, when discovered, the index
// root and API root, each covered once. At least one pattern, and each compiles: an API root
// whose path lacks a final `/` is cut after its last `/`.
std::vector<std::string> credential_pattern_for_index(std::string_view url_prefix,
                                                      const std::optional<index::ResolvedIndexEndpoints>& endpoints);

} // namespace bundra::operations
