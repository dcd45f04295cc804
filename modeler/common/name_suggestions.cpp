/*
 * Finds the available names closest to a mistyped one and words the message that offers them.
 * Names are compared in lower case by edit distance relative to the longer one, and those above a
 * fixed threshold are kept and ranked. The input is lower-cased once by the caller of the scoring
 * functions, while each candidate is lower-cased as it is scored.
 */
#include "modeler/common/name_suggestions.hpp"

#include "platform/text/debug_quote.hpp"
#include "platform/text/levenshtein.hpp"

#include <algorithm>
#include <unicode/ucasemap.h>

namespace quarve::common {
namespace {

// A score must lie above this value. For two five-letter names, two edits give 0.6 and pass, while
// four give 0.2 and do not.
constexpr double threshold = 0.4;

} // namespace

std::string lowercase(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    UCaseMap* map = ucasemap_open("", 0, &status);
    // Lower-casing can make UTF-8 text longer, so the buffer starts with some room to spare.
    std::string out(text.size() + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        // ICU calls do nothing when the status already holds a failure, so the overflow of the
        // first attempt must be cleared.
        status = U_ZERO_ERROR;
        const int32_t length = ucasemap_utf8ToLower(map, out.data(), static_cast<int32_t>(out.size()), text.data(),
                                                    static_cast<int32_t>(text.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            // On overflow ICU returns the full length needed, which makes the second attempt fit.
            out.resize(static_cast<std::size_t>(length));
            continue;
        }
        // A failure other than overflow yields an empty string.
        out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
        break;
    }
    ucasemap_close(map);
    return out;
}

// `vew` against `view` is one edit over four characters, which gives 0.75. The first argument must
// already be in lower case, as only the candidate is converted here.
double name_similarity(std::string_view lowered_input, std::string_view candidate) {
    const std::string lowered = lowercase(candidate);
    const std::size_t longest =
        std::max(platform::text::code_point_count(lowered_input), platform::text::code_point_count(lowered));
    // Two empty names count as equal; this also avoids dividing by zero.
    if (longest == 0) return 1.0;
    return 1.0 -
           static_cast<double>(platform::text::levenshtein(lowered_input, lowered)) / static_cast<double>(longest);
}

std::optional<ScoredName> next_scored_suggestion(std::string_view lowered_input,
                                                 std::vector<std::string>::const_iterator& remaining,
                                                 std::vector<std::string>::const_iterator end) {
    while (remaining != end) {
        // Advances before scoring, so the next call resumes after this name whether or not it was
        // returned.
        const std::string& name = *remaining++;
        const double score = name_similarity(lowered_input, name);
        if (score > threshold) return ScoredName{name, score};
    }
    return std::nullopt;
}

std::vector<std::string> suggest_similar_names(std::string_view input, const std::vector<std::string>& available,
                                               std::size_t max) {
    const std::string lowered = lowercase(input);
    std::vector<ScoredName> kept;
    auto it = available.cbegin();
    while (auto next = next_scored_suggestion(lowered, it, available.cend()))
        kept.push_back(std::move(*next));
    // The sort is stable so that names with equal scores keep their input order.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
    std::vector<std::string> names;
    for (std::size_t i = 0; i < kept.size() && i < max; ++i)
        names.push_back(std::move(kept[i].name));
    return names;
}

std::string render_missing_views_message(const std::vector<std::string>& missing,
                                         const std::vector<std::string>& available) {
    std::string text =
        "Some views not found, were empty, or are not table/matrix views: " + platform::text::debug_list(missing);
    for (const auto& name : missing) {
        std::vector<std::string> candidates;
        // A missing view may well exist under that exact name and be empty or of the wrong kind.
        // It would then score 1.0 and be suggested for itself, so it is left out.
        std::copy_if(available.begin(), available.end(), std::back_inserter(candidates),
                     [&](const std::string& c) { return c != name; });
        const auto suggestions = suggest_similar_names(name, candidates, 5);
        // No heading is written for a name without suggestions.
        if (suggestions.empty()) continue;
        text += "\n  Did you mean (for " + name + ")?";
        for (const auto& suggestion : suggestions)
            text += "\n    \"" + suggestion + "\"";
    }
    return text;
}

} // namespace quarve::common
