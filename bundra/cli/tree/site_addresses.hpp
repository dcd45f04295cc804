#pragma once

#include <string_view>

namespace bundra::cli {

// Addresses that are build settings, so a distribution can point them at its own sites.
std::string_view builtin_default_index_url();
std::string_view documentation_url();
std::string_view index_site_url();
std::string_view repository_url();

} // namespace bundra::cli
