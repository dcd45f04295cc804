#pragma once

#include "bundra/cli/value_parser.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace bundra::cli {

// The index that `publish --index` names, checked while parsing so that a mistyped address
// is refused before any request. It stands for the index client's location value, which
// replaces it once that client exists.
struct IndexLocationText {
    std::string text;
    friend bool operator==(const IndexLocationText&, const IndexLocationText&) = default;
};

// An absolute http(s) URL without user information or fragment, or a URL template with
// exactly one `{path}` or `{path_raw}` placeholder.
std::expected<IndexLocationText, std::string> parse_index_location(std::string_view text);

ValueParser index_location_parser();

} // namespace bundra::cli
