#pragma once

#include <string>
#include <unordered_set>

namespace bundra::cli {

// The IRIs of the embedded standard-library projects, each once.
std::unordered_set<std::string> stdlib_iri_set();

} // namespace bundra::cli
