/*
 * Gathers the index texts for one resolution into a single ordered list, then parses them into
 * locations. Selection finishes before parsing starts, so a text that is left out is never parsed
 * and cannot cause a failure.
 */
#include "core/index/index_location_list.hpp"

namespace bundra::index {

std::string_view builtin_default_index_url() { return BUNDRA_BUILTIN_INDEX_URL; }

std::expected<std::vector<IndexLocation>, IndexLocationError>
resolve_index_locations(std::span<const config::Index> config_indexes, std::span<const std::string> index_urls,
                        std::span<const std::string> builtin_default_urls,
                        std::span<const std::string> default_index_urls) {
    // These are views of strings the arguments own, so nothing is copied before parsing.
    std::vector<std::string_view> candidates(index_urls.begin(), index_urls.end());
    for (const config::Index& entry : config_indexes) {
        if (!entry.is_default) candidates.push_back(entry.url);
    }
    if (!default_index_urls.empty()) {
        candidates.insert(candidates.end(), default_index_urls.begin(), default_index_urls.end());
    } else {
        bool any_default = false;
        for (const config::Index& entry : config_indexes) {
            if (entry.is_default) {
                candidates.push_back(entry.url);
                any_default = true;
            }
        }
        // One default entry in the configuration is enough to keep all the built-in defaults out.
        if (!any_default) candidates.insert(candidates.end(), builtin_default_urls.begin(), builtin_default_urls.end());
    }

    std::vector<IndexLocation> locations;
    locations.reserve(candidates.size());
    for (const std::string_view text : candidates) {
        auto location = parse_index_location(text);
        // Locations parsed before the failure are dropped; the caller never gets a partial list.
        if (!location) return std::unexpected(std::move(location.error()));
        locations.push_back(std::move(*location));
    }
    return locations;
}

} // namespace bundra::index
