/*
 * Cuts a cell text into plain runs and image references in one left-to-right scan, returning an
 * empty list when there is no complete reference. For instance, a![x](y)b gives the run a, the
 * reference with alt x and target y, then the run b.
 */
#include "modeler/tables/cell_support.hpp"

namespace quarve::tables {

std::vector<TextPiece> split_image_links(std::string_view text) {
    std::vector<TextPiece> pieces;
    if (text.find("![") == std::string_view::npos) return pieces;
    std::size_t copied = 0; // the end of the last match
    std::size_t at = 0;
    bool found = false;
    while ((at = text.find("![", at)) != std::string_view::npos) {
        std::size_t middle = text.find("](", at + 2);
        std::size_t close = middle == std::string_view::npos ? middle : text.find(')', middle + 2);
        // Every later `![` would fail the same search, so the scan ends here (and stays linear).
        if (close == std::string_view::npos) break;
        // Two references that touch, or one at the very start, leave no text between them, so no
        // empty run is added.
        if (at > copied) pieces.emplace_back(TextRun{std::string(text.substr(copied, at - copied))});
        pieces.emplace_back(ImageReference{std::string(text.substr(at + 2, middle - at - 2)),
                                           std::string(text.substr(middle + 2, close - middle - 2)), std::nullopt,
                                           false});
        found = true;
        copied = at = close + 1;
    }
    // An opening mark that is never closed gets past the early test at the top but yields no
    // reference, so it too ends as an empty list.
    if (!found) return {};
    if (copied < text.size()) pieces.emplace_back(TextRun{std::string(text.substr(copied))});
    return pieces;
}

} // namespace quarve::tables
