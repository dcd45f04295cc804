#include "cli/tree/site_addresses.hpp"

namespace bundra::cli {

std::string_view documentation_url() { return BUNDRA_DOCS_URL; }
std::string_view index_site_url() { return BUNDRA_INDEX_SITE_URL; }
std::string_view repository_url() { return BUNDRA_REPOSITORY_URL; }

} // namespace bundra::cli
