/*
 * Measures texts in code points rather than bytes. The distance decodes both sides first, then
 * fills the table row by row in memory proportional to the second text.
 */
#include "platform/text/levenshtein.hpp"

#include "platform/text/utf8.hpp"

#include <algorithm>
#include <numeric>
#include <vector>

namespace platform::text {
namespace {

std::vector<char32_t> decode(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t pos = 0; pos < text.size();)
        out.push_back(next_code_point(text, pos));
    return out;
}

} // namespace

std::size_t levenshtein(std::string_view a, std::string_view b) {
    const auto left = decode(a);
    const auto right = decode(b);
    // One row of the distance table at a time.
    std::vector<std::size_t> row(right.size() + 1);
    // Reaching the first j code points from an empty text takes j insertions.
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= left.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= right.size(); ++j) {
            const std::size_t above = row[j];
            // `diagonal` holds the previous row's value at j - 1, which `row` has already
            // overwritten. For `ab` and `b` the row goes from 0 1 to 1 1 to 2 1, so the distance
            // is 1.
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (left[i - 1] == right[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

std::size_t code_point_count(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace platform::text
