#pragma once

#include "core/config/config.hpp"
#include "core/index/index_location.hpp"
#include "core/index/index_location_error.hpp"

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::index {

// The address of the built-in default index (a build setting).
std::string_view builtin_default_index_url();

// The index locations one resolution consults, in order: the caller's index URLs, then the
// configuration's non-default entries; then either the caller's default index URLs (the
// configuration's default entries and the built-in default are then left out), or the
// configuration's default entries, or, when there are none, the built-in defaults. Each text is
// parsed in that order and the first failure is the result; duplicates stay.
std::expected<std::vector<IndexLocation>, IndexLocationError>
resolve_index_locations(std::span<const config::Index> config_indexes, std::span<const std::string> index_urls,
                        std::span<const std::string> builtin_default_urls,
                        std::span<const std::string> default_index_urls);

} // namespace bundra::index
