/*
 * Turns positions read from the Python model into editor links, by two routes that count
 * differently. The name route gives a 0-based `NameRange`, and `name_range_links` adds 1 to its
 * numbers. The node route adds 1 while reading, so `SourceRange` is 1-based already and
 * `element_source_link` just repacks it. Both readers keep an absent result, such as no declared
 * name or no syntax node, apart from an error; `element_source_link` folds the two into no link.
 */
#include "modeler/tables/source_links.hpp"

#include "modeler/bridge/member_lookups.hpp"
#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/document_tiers.hpp"
#include "modeler/tables/support_routines.hpp"

#include <limits>

namespace quarve::tables {
namespace {

constexpr std::int64_t u32_max = std::numeric_limits<std::uint32_t>::max();

std::uint32_t u32_or_zero(std::int64_t value) {
    return value < 0 || value > u32_max ? 0 : static_cast<std::uint32_t>(value);
}

// The package's 0-based value as a 1-based one; absent when it leaves the 32-bit range.
std::optional<std::uint32_t> one_based(std::int64_t value) {
    // The largest 64-bit value is kept, since adding 1 would overflow, and the range check then
    // rejects it. 0 gives 1, 4294967294 gives 4294967295, and 4294967295 gives nothing.
    std::int64_t next = value == std::numeric_limits<std::int64_t>::max() ? value : value + 1;
    if (next < 0 || next > u32_max) return std::nullopt;
    return static_cast<std::uint32_t>(next);
}

// Wrapping at the maximum would yield 0, which is no 1-based place.
std::uint32_t saturating_next(std::uint32_t value) {
    return value == std::numeric_limits<std::uint32_t>::max() ? value : value + 1;
}

// The numbers as the package gives them, 64-bit and not range-checked; the two routes narrow them
// with `u32_or_zero` and `one_based`.
struct Position {
    std::int64_t line = 0;
    std::int64_t character = 0;
};

TablesResult<Position> read_position(bridge::PositionUtf8Ref position) {
    auto line = bridge::position_utf8_line(position);
    if (!line) return std::unexpected(std::move(line.error()));
    auto character = bridge::position_utf8_character(position);
    if (!character) return std::unexpected(std::move(character.error()));
    return Position{*line, *character};
}

// The position object held in `attribute` of a range.
TablesResult<Position> range_end(pyapi::Borrowed range, const char* attribute) {
    auto object = bridge::py_getattr(range, attribute);
    if (!object) return std::unexpected(std::move(object.error()));
    // The attribute may hold an object of another type, so the cast is checked and a mismatch
    // comes back as an error before a position is read.
    auto position = bridge::or_type_error(bridge::cast_position_utf8_ref(*object));
    if (!position) return std::unexpected(std::move(position.error()));
    return read_position(*position);
}

TablesResult<std::string> document_url_text(bridge::ElementRef element) {
    auto document = document_of(element);
    if (!document) return std::unexpected(std::move(document.error()));
    auto url = bridge::document_url(document->view());
    if (!url) return std::unexpected(std::move(url.error()));
    // The URL is a Python object; `PyObject_Str` gives its text as a new reference, or null with a
    // Python error pending.
    pyapi::Ref text = pyapi::Ref::steal(PyObject_Str(url->object().get()));
    if (!text) return std::unexpected(pyapi::PythonError::fetch());
    auto converted = bridge::to_text(text);
    if (!converted) return std::unexpected(std::move(converted.error()));
    return std::move(*converted);
}

} // namespace

TablesResult<std::optional<NameRange>> read_name_range(bridge::ElementRef element, bool short_name) {
    using Result = std::optional<NameRange>;
    auto declared = short_name ? bridge::element_declared_short_name(element) : bridge::element_declared_name(element);
    if (!declared) return std::unexpected(std::move(declared.error()));
    // An element without the name ends here, before its segment or document is looked up.
    if (!*declared) return Result();
    // The segment lookup takes over the node, so the borrowed reference is made an owned one
    // first.
    bridge::AstNode node = bridge::upcast_ast_node_ref(element).to_owned();
    auto segment = bridge::document_segment_from_node_field(std::move(node),
                                                            short_name ? "declared_short_name" : "declared_name", 0);
    if (!segment) return std::unexpected(std::move(segment.error()));
    auto range = bridge::py_getattr(segment->object(), "range");
    if (!range) return std::unexpected(std::move(range.error()));
    auto checked = bridge::or_type_error(bridge::cast_range_utf8_ref(*range));
    if (!checked) return std::unexpected(std::move(checked.error()));
    auto start = range_end(checked->object(), "start");
    if (!start) return std::unexpected(std::move(start.error()));
    auto end = range_end(checked->object(), "end");
    if (!end) return std::unexpected(std::move(end.error()));
    auto url = document_url_text(element);
    if (!url) return std::unexpected(std::move(url.error()));
    return Result(NameRange{std::move(*url), u32_or_zero(start->line), u32_or_zero(start->character),
                            u32_or_zero(end->line), u32_or_zero(end->character)});
}

std::vector<SourceLink> name_range_links(std::optional<NameRange> range) {
    if (!range) return {};
    return {SourceLink{std::move(range->url), saturating_next(range->end_line), saturating_next(range->end_character),
                       saturating_next(range->start_line), saturating_next(range->start_character)}};
}

TablesResult<std::optional<SourceRange>> read_source_range(bridge::ElementRef element) {
    using Result = std::optional<SourceRange>;
    auto project = is_project_element(element);
    if (!project) return std::unexpected(std::move(project.error()));
    // Other elements end here, before their syntax node or document is read.
    if (!*project) return Result();
    auto node = bridge::element_cst_node(element);
    if (!node) return std::unexpected(std::move(node.error()));
    if (!*node) return Result();
    auto url = document_url_text(element);
    if (!url) return std::unexpected(std::move(url.error()));
    auto start_point = bridge::cst_node_start_point((*node)->view());
    if (!start_point) return std::unexpected(std::move(start_point.error()));
    auto end_point = bridge::cst_node_end_point((*node)->view());
    if (!end_point) return std::unexpected(std::move(end_point.error()));
    auto start = read_position(start_point->view());
    if (!start) return std::unexpected(std::move(start.error()));
    auto end = read_position(end_point->view());
    if (!end) return std::unexpected(std::move(end.error()));
    // Each number is converted on its own, so a range may have its start while an end value is
    // absent.
    return Result(SourceRange{std::move(*url), one_based(start->line), one_based(start->character),
                              one_based(end->line), one_based(end->character)});
}

std::optional<SourceLink> element_source_link(bridge::ElementRef element) {
    auto range = read_source_range(element);
    // A link needs both start numbers, so an error, an absent range and an absent start all give
    // nothing; an absent end is passed on in the link.
    if (!range || !*range || !(*range)->start_line || !(*range)->start_character) return std::nullopt;
    SourceRange& found = **range;
    return SourceLink{std::move(found.url), found.end_line, found.end_character, *found.start_line,
                      *found.start_character};
}

} // namespace quarve::tables
