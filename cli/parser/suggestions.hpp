#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bundra::cli {

// Jaro similarity of two texts, 0 (nothing alike) to 1 (equal).
double jaro_similarity(std::string_view a, std::string_view b);

// The candidates more than 70% similar to `word`, least similar first, so the best is last.
std::vector<std::string> similar_candidates(std::string_view word, const std::vector<std::string>& candidates);

} // namespace bundra::cli
