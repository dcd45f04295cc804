#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/tables_result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarve::tables {

// Where a declared name stands in its document, 0-based.
struct NameRange {
    std::string url;
    std::uint32_t start_line = 0;
    std::uint32_t start_character = 0;
    std::uint32_t end_line = 0;
    std::uint32_t end_character = 0;
};

// Where an element's syntax node stands, 1-based; a position out of range is absent.
struct SourceRange {
    std::string url;
    std::optional<std::uint32_t> start_line;
    std::optional<std::uint32_t> start_character;
    std::optional<std::uint32_t> end_line;
    std::optional<std::uint32_t> end_character;
};

// A place an editor front end can open, 1-based.
struct SourceLink {
    std::string url;
    std::optional<std::uint32_t> end_line;
    std::optional<std::uint32_t> end_character;
    std::uint32_t line = 0;
    std::uint32_t character = 0;

    bool operator==(const SourceLink&) const = default;
};

// Where the element's declared short name (`short_name`) or declared name stands; nothing when
// it has none.
TablesResult<std::optional<NameRange>> read_name_range(bridge::ElementRef element, bool short_name);

// No link for no range, else one link at the range, 1-based.
std::vector<SourceLink> name_range_links(std::optional<NameRange> range);

// The range of a project element's syntax node; nothing for other elements and elements without
// one.
TablesResult<std::optional<SourceRange>> read_source_range(bridge::ElementRef element);

// A link to the start of the element's syntax node; nothing when there is none or it cannot be
// read.
std::optional<SourceLink> element_source_link(bridge::ElementRef element);

} // namespace quarve::tables
