#pragma once

#include "core/index/discovery_error.hpp"
#include "core/index/index_location.hpp"
#include "platform/json/json_error.hpp"
#include "platform/url/url.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace bundra::index {

inline constexpr std::string_view kDiscoveryDocumentName = "bundra-index-config.json";

// Where an index keeps its files and, if it has one, its HTTP API (path ending in `/`).
struct ResolvedIndexEndpoints {
    IndexLocation index_root;
    std::optional<platform::url::Url> api_root;
};

// The discovery document as read, unchecked.
struct IndexConfigRaw {
    std::optional<std::string> index_root;
    std::optional<std::string> api_root;
};

platform::json::Result<IndexConfigRaw> parse_index_config_json(std::string_view text);

// Checks the document's fields (read from `document_url`) and turns them into endpoints.
std::expected<ResolvedIndexEndpoints, DiscoveryError>
resolve_index_endpoints(const IndexConfigRaw& raw, std::string_view document_url, const IndexLocation& location);

// The endpoints of an index without a discovery document: read-only, under its own location.
ResolvedIndexEndpoints read_only_endpoints(const IndexLocation& location);

platform::url::Url endpoints_index_json_url(const ResolvedIndexEndpoints& endpoints);

} // namespace bundra::index
