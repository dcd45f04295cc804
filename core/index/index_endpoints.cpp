/*
 * Decodes an index's discovery document and turns it into the endpoints used from then on.
 * Decoding leaves both fields as plain text; resolving checks them one after the other and fills
 * in for an absent one, with the caller's location as index root or with no API root. Endpoints
 * are logged once complete, whether they came from a document or from its absence.
 */
#include "core/index/index_endpoints.hpp"

#include "core/index/log_targets.hpp"
#include "platform/json/json_record.hpp"
#include "platform/log/logger.hpp"
#include "platform/url/redact.hpp"

namespace bundra::index {
namespace {

using platform::url::Url;

const platform::json::Record<IndexConfigRaw>
    kIndexConfig("IndexConfigRaw", {platform::json::defaulted("index_root", &IndexConfigRaw::index_root),
                                    platform::json::defaulted("api_root", &IndexConfigRaw::api_root)});

void log_index_endpoints(const ResolvedIndexEndpoints& endpoints) {
    if (endpoints.api_root) {
        // The API root is written whole: `resolve_api_root` has refused a URL with a user name or
        // password before it gets here.
        platform::log::debug(log_targets::discovery, "resolved index endpoints: index_root `{}`, api_root `{}`",
                             endpoints.index_root.text(), endpoints.api_root->href());
    } else {
        platform::log::debug(log_targets::discovery,
                             "resolved index endpoints: index_root `{}`, no api_root (read-only index)",
                             endpoints.index_root.text());
    }
}

std::expected<IndexLocation, DiscoveryError> resolve_index_root(const IndexConfigRaw& raw, std::string_view url,
                                                                const IndexLocation& location) {
    if (!raw.index_root) return location;
    auto parsed = parse_index_location(*raw.index_root);
    if (!parsed)
        return std::unexpected(
            DiscoveryError(DiscoveryError::InvalidLocation{std::string(url), "index_root", parsed.error()}));
    return std::move(*parsed);
}

std::expected<std::optional<Url>, DiscoveryError> resolve_api_root(const IndexConfigRaw& raw, std::string_view url) {
    if (!raw.api_root) return std::nullopt;
    const std::string field = "api_root";
    auto parsed = Url::parse(*raw.api_root);
    if (!parsed) {
        // Shown in messages, so never with a password in it, parsed or not.
        std::string written = platform::url::redact_url_userinfo(*raw.api_root);
        if (parsed.error().kind() == platform::url::ParseErrorKind::RelativeUrlWithoutBase)
            return std::unexpected(
                DiscoveryError(DiscoveryError::RelativeUrl{std::string(url), field, std::move(written)}));
        return std::unexpected(
            DiscoveryError(DiscoveryError::InvalidUrl{std::string(url), field, std::move(written), parsed.error()}));
    }
    // Shown in messages, so never with a password in it.
    const std::string shown = platform::url::redact_url_userinfo(parsed->href());
    if (parsed->scheme() != "http" && parsed->scheme() != "https")
        return std::unexpected(DiscoveryError(DiscoveryError::UnsupportedScheme{std::string(url), field, shown}));
    // Either half is enough to refuse the URL, so a user name without a password fails too.
    if (!parsed->username().empty() || !parsed->password().empty())
        return std::unexpected(DiscoveryError(DiscoveryError::Userinfo{std::string(url), field, shown}));
    parsed->pop_if_empty_segment();
    parsed->push_segment("");
    return std::optional<Url>(std::move(*parsed));
}

} // namespace

platform::json::Result<IndexConfigRaw> parse_index_config_json(std::string_view text) {
    return platform::json::decode(text, [](platform::json::Decoder& d) { return kIndexConfig.decode(d); });
}

std::expected<ResolvedIndexEndpoints, DiscoveryError>
resolve_index_endpoints(const IndexConfigRaw& raw, std::string_view document_url, const IndexLocation& location) {
    // The index root is resolved first, so a document with both fields wrong reports `index_root`.
    auto index_root = resolve_index_root(raw, document_url, location);
    if (!index_root) return std::unexpected(std::move(index_root.error()));
    auto api_root = resolve_api_root(raw, document_url);
    if (!api_root) return std::unexpected(std::move(api_root.error()));
    ResolvedIndexEndpoints endpoints{std::move(*index_root), std::move(*api_root)};
    log_index_endpoints(endpoints);
    return endpoints;
}

ResolvedIndexEndpoints read_only_endpoints(const IndexLocation& location) {
    ResolvedIndexEndpoints endpoints{location, std::nullopt};
    log_index_endpoints(endpoints);
    return endpoints;
}

Url endpoints_index_json_url(const ResolvedIndexEndpoints& endpoints) {
    // Joined to the resolved index root, which a document may have moved away from the location
    // where discovery began.
    return index_location_join(endpoints.index_root, "index.json");
}

} // namespace bundra::index
