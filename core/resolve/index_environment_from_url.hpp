#pragma once

#include "core/index/index_environment.hpp"
#include "core/index/index_location_error.hpp"
#include "core/project/remote_fetcher.hpp"

#include <expected>
#include <memory>
#include <string_view>

namespace bundra::resolve {

// The read-only environment of the package index at `url` (a plain URL or a URL template),
// sending through `sender`. Nothing is fetched; a text that is no index location is refused with
// the location's error, which names the text with its user information redacted.
std::expected<index::IndexEnvironment, index::IndexLocationError>
http_index_environment_from_url(std::string_view url, std::shared_ptr<const project::RemoteFetcher> sender);

} // namespace bundra::resolve
