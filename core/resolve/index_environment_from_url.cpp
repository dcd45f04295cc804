/*
 * Parses the text first and passes a refusal on unchanged; only a valid location is joined with
 * the sender into an environment, which takes over both.
 */
#include "core/resolve/index_environment_from_url.hpp"

#include "core/index/index_location.hpp"

namespace bundra::resolve {

std::expected<index::IndexEnvironment, index::IndexLocationError>
http_index_environment_from_url(std::string_view url, std::shared_ptr<const project::RemoteFetcher> sender) {
    auto location = index::parse_index_location(url);
    if (!location) return std::unexpected(std::move(location.error()));
    return index::IndexEnvironment(std::move(*location), std::move(sender));
}

} // namespace bundra::resolve
