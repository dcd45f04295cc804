#pragma once

#include "modeler/tables/chain_steps.hpp"
#include "modeler/tables/column_compiler.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quarve::tables {

// Representations whose text writes back to the model: declared names, feature values, a
// named documentation and a constraint's textual representation.
bool representation_is_editable(ColRep representation);

// Steps that end in something other than the row's own features (owners, general types,
// definitions, specialisations, subjects, metadata): a cell there shows another element.
bool step_forbids_editing(const ChainStep& step);

// Steps that name the feature a value would go into, so an empty result can still be filled.
bool step_creates_value(const ChainStep& step);

// Steps that navigate to features, whose owner tells whether a value is inherited.
bool step_navigates_features(const ChainStep& step);

// A valid chain, an editable representation and a last step that allows editing.
bool column_is_editable(const ColumnSpec& column);

// What the cell builder knows of the one value of a cell.
struct CellEditFacts {
    bool ambiguous = false;
    // Not exactly one value item.
    bool several_items = false;
    bool edit_candidate = false;
    bool through_inherited_feature = false;
    bool inherited_non_default = false;
    bool inherited_constraint_without_name = false;
    // 2 conforms, 1 some values do not conform, 0 several values without one checkable type.
    std::uint8_t conformance = 2;
    bool quantity = false;
};

struct CellEditReason {
    // Nothing when the cell can be edited.
    std::optional<std::string> reason;
    bool blocked = false;
};

CellEditReason cell_edit_reason(const ColumnSpec& column, const CellEditFacts& facts);

inline constexpr std::string_view inherited_default_edit_note = "Inherited non-default values cannot be edited";
inline constexpr std::string_view inherited_constraint_edit_note =
    "Cannot edit an inherited constraint with no declared name (redefinition requires a name)";

} // namespace quarve::tables
