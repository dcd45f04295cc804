#pragma once

#include "cli/parser/value_parser.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace bundra::cli {

// The index that `publish --index` names, checked by the index client's location parser while
// parsing so that a mistyped address is refused before any request; `text` is the location's
// canonical text, which that parser reads back to the same location.
struct IndexLocationText {
    std::string text;
    friend bool operator==(const IndexLocationText&, const IndexLocationText&) = default;
};

// `index::parse_index_location` and its message: an absolute http(s) URL without user
// information or fragment, or such a URL template with exactly one `{path}` or `{path_raw}`.
std::expected<IndexLocationText, std::string> parse_index_location(std::string_view text);

ValueParser index_location_parser();

} // namespace bundra::cli
