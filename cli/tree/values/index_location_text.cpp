#include "cli/tree/values/index_location_text.hpp"

#include "core/index/index_location.hpp"

namespace bundra::cli {

// The index client's own parser: one set of rules for every index location of the program.
std::expected<IndexLocationText, std::string> parse_index_location(std::string_view text) {
    auto location = index::parse_index_location(text);
    if (!location) return std::unexpected(location.error().message());
    return IndexLocationText{location->text()};
}

ValueParser index_location_parser() {
    return parser_from_fn<IndexLocationText>([](std::string_view word) { return parse_index_location(word); });
}

} // namespace bundra::cli
