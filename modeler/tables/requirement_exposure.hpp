#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/tables_result.hpp"

#include <string_view>

namespace quarve::tables {

// Whether the one element passes the view's filter; a drop is reported at information level.
TablesResult<bool> check_requirement_exposure(bridge::ViewUsageRef view, bridge::ElementRef element,
                                              bridge::StdlibRef stdlib, std::string_view type_name);

// Whether a new element of the package class `type_name` would pass the view's filter, tried on a
// temporary element in the virtual test namespace that is removed again. A failed evaluation is a
// warning and counts as passing.
TablesResult<bool> evaluate_type_view_filter(bridge::NamespaceRef test_namespace, bridge::ViewUsageRef view,
                                             std::string_view type_name, bridge::StdlibRef stdlib);

// The requirement-usage and requirement-definition flags of a table view's header. Without the
// virtual test namespace both are true, with a warning at `warning_target`; `usage_too` false
// leaves the usage flag as the definition flag.
struct RequirementFlags {
    bool usage = true;
    bool definition = true;
};
TablesResult<RequirementFlags> requirement_filter_flags(bridge::ModelRef model, bridge::ViewUsageRef view,
                                                        bridge::StdlibRef stdlib, bool usage_too,
                                                        std::string_view warning_target);

} // namespace quarve::tables
