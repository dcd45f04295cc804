#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/feature_tree.hpp"
#include "modeler/tables/tables_result.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quarve::tables {

// The cell view's exposed namespace when its ContentView flags hide it.
struct HiddenNamespace {
    std::string name;
    // "includeReferenceElements" or "includeAbstractElements": the flag that would show it.
    std::optional<std::string> admitting_flag;
};

// Which kinds of traceability a cell view admits, indexed by `TraceabilityKind`.
struct AllowedCellTypes {
    std::array<bool, 3> allowed{true, true, true};
    std::optional<HiddenNamespace> hidden_namespace;
};

// Tries one link of each kind in the virtual test namespace against the cell view's filter, then
// removes them. With `namespace_id` (editable matrices) a hidden exposed namespace allows
// nothing. A model without the namespace, or a failed trial, allows every kind.
TablesResult<AllowedCellTypes> determine_allowed_cell_types(bridge::ViewUsageRef cell_view, bridge::ModelRef model,
                                                            bridge::StdlibRef lib,
                                                            std::optional<std::string_view> namespace_id,
                                                            const IdTextSet* exposed_ids);

// The declared name, else the qualified name, else "<unnamed>" of the exposed element with the
// id; the id itself when none has it.
TablesResult<std::string> exposed_namespace_display_name(bridge::ViewUsageRef cell_view, std::string_view id);

} // namespace quarve::tables
