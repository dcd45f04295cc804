#pragma once

#include "core/index/index_location_list.hpp"

#include <string_view>

namespace bundra::cli {

// The index used when none is named is the index client's own build setting.
using index::builtin_default_index_url;

// Addresses that are build settings, so a distribution can point them at its own sites.
std::string_view documentation_url();
std::string_view index_site_url();
std::string_view repository_url();

} // namespace bundra::cli
