/*
 * Small helpers that check a package URL, build an identifier and list the keys of a usage.
 */
#include "core/model/identifier_checks.hpp"

#include "core/model/backticked_list.hpp"
#include "core/model/project_iri.hpp"
#include "core/model/purl.hpp"

namespace bundra::model {

std::optional<platform::ErrorPtr> bundra_purl_rejection(std::string_view text) {
    auto parsed = parse_bundra_purl(text);
    // Success covers both a canonical package URL and a text that is none; only a failed parse
    // becomes a rejection.
    if (parsed) return std::nullopt;
    return platform::make_error<PurlError>(std::move(parsed.error()));
}

std::string path_usage_identifier(std::string_view publisher, std::string_view name) {
    return project_iri_from_publisher_name(publisher, name);
}

std::string usage_keys_text(const platform::json::Object& object) {
    std::vector<std::string> keys;
    keys.reserve(object.size());
    for (const auto& [key, value] : object)
        keys.push_back(key);
    return join_backticked_list(keys);
}

} // namespace bundra::model
