/*
 * Finds likely intended names for a mistyped word by scoring each candidate on shared bytes and
 * their order, then keeping and sorting the close ones.
 */
#include "cli/parser/suggestions.hpp"

#include <algorithm>
#include <utility>

namespace bundra::cli {

double jaro_similarity(std::string_view a, std::string_view b) {
    if (a.empty() && b.empty()) return 1.0;
    if (a.empty() || b.empty()) return 0.0;
    // Equal bytes pair up only within this distance of each other. The inner max keeps the
    // subtraction from wrapping below zero for one-byte texts.
    const std::size_t window = std::max<std::size_t>(std::max(a.size(), b.size()) / 2, 1) - 1;
    std::vector<bool> a_matched(a.size()), b_matched(b.size());
    std::size_t matches = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::size_t from = i > window ? i - window : 0;
        const std::size_t to = std::min(b.size(), i + window + 1);
        for (std::size_t j = from; j < to; ++j) {
            if (b_matched[j] || a[i] != b[j]) continue;
            a_matched[i] = b_matched[j] = true;
            ++matches;
            break;
        }
    }
    if (matches == 0) return 0.0;
    // Walks the matched bytes of both texts in step; two out of place make one transposition. For
    // "hlep" and "help" all 4 match but l and e are swapped, giving (1 + 1 + 3/4) / 3, about 0.92.
    std::size_t transpositions = 0;
    for (std::size_t i = 0, j = 0; i < a.size(); ++i) {
        if (!a_matched[i]) continue;
        while (!b_matched[j])
            ++j;
        if (a[i] != b[j]) ++transpositions;
        ++j;
    }
    const double m = static_cast<double>(matches);
    return (m / a.size() + m / b.size() + (m - transpositions / 2.0) / m) / 3.0;
}

std::vector<std::string> similar_candidates(std::string_view word, const std::vector<std::string>& candidates) {
    std::vector<std::pair<double, std::string>> scored;
    for (const std::string& candidate : candidates) {
        const double confidence = jaro_similarity(word, candidate);
        if (confidence > 0.7) scored.emplace_back(confidence, candidate);
    }
    std::stable_sort(scored.begin(), scored.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::string> names;
    for (auto& entry : scored)
        names.push_back(std::move(entry.second));
    return names;
}

} // namespace bundra::cli
