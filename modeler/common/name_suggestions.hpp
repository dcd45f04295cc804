#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarve::common {

struct ScoredName {
    std::string name;
    double score;
};

// Similarity in [0, 1]: 1 - edit distance / longer length, both texts lower-cased.
double name_similarity(std::string_view lowered_input, std::string_view candidate);

// The next name of `remaining` scoring above the threshold; advances `remaining` past it.
std::optional<ScoredName> next_scored_suggestion(std::string_view lowered_input,
                                                 std::vector<std::string>::const_iterator& remaining,
                                                 std::vector<std::string>::const_iterator end);

// The `max` best names above the threshold, best first, ties in input order.
std::vector<std::string> suggest_similar_names(std::string_view input, const std::vector<std::string>& available,
                                               std::size_t max);

std::string render_missing_views_message(const std::vector<std::string>& missing,
                                         const std::vector<std::string>& available);

// Full Unicode lower-casing (root locale, final sigma by context).
std::string lowercase(std::string_view text);

} // namespace quarve::common
