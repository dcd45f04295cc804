#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/cell_support.hpp"
#include "modeler/tables/chain_steps.hpp"
#include "modeler/tables/tables_result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarve::tables {

// The value kind of a cell that needs no particular editor.
inline constexpr std::uint8_t no_value_kind = 255;
inline constexpr std::uint8_t boolean_value_kind = 3;
// `direction`, the one representation the column code names no constant for.
inline constexpr ColRep direction_representation = 6;

enum class CellNoteKind : std::uint8_t {
    InvalidMultiplicity,
    AttributeMultipleValues,
    MultipleDocumentationMatch,
    InheritedNonDefault,
    InheritedConstraintWithoutName,
};

// A note attached to one value of a cell.
struct CellNote {
    CellNoteKind kind;
    std::string message;
    // The attribute or documentation name the message names.
    std::optional<std::string> name;
    std::int32_t lower = 0;
    std::int32_t upper = 0;
};

CellNote attribute_multiple_values_warning(std::string name);
CellNote multiple_documentation_match_warning(std::string name);

// What one column value becomes in a cell.
struct ValueTextItem {
    std::string text;
    std::vector<bridge::Element> elements;
    std::vector<TextPiece> segments;
    std::vector<CellNote> notes;
    std::optional<std::vector<std::string>> option_names;
    std::optional<std::vector<std::string>> option_qualified_names;
    bool multi_valued = false;
    bool non_default_value = false;
    bool quantity_value = false;
    // Only items with a text take part in the cell's joined text.
    bool has_text = false;
    bool edit_candidate = false;
    std::uint8_t conformance = 2;
    std::uint8_t value_kind = no_value_kind;
};

// The item of one result element in the column's representation; `text_parameter` selects the
// documentation name or the language.
TablesResult<ValueTextItem> cell_value_text(bridge::ElementRef value, ColRep representation,
                                            const std::optional<std::string>& text_parameter, bridge::StdlibRef stdlib,
                                            bridge::CompilerRef compiler);

// The text of one evaluated Python value: its non-empty `name`, "true"/"false" for a `bool`,
// else its str(); empty when none of these can be had. Never fails.
std::string python_value_text(pyapi::Borrowed value);

// A list or tuple as its items' texts joined with ", " and their count; any other value as its
// text and 1.
std::pair<std::string, std::size_t> evaluated_value_text(pyapi::Borrowed value);

} // namespace quarve::tables
